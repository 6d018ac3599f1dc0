// What every platform's VornhaldEvents shares: the Point objects GetMouse
// returns, and the conversion of the coordinates SetMouse is given.
#include "desktop_input.h"

#include "host.h"

namespace {

typedef void (*PointConstructorFn)(REALobject point, RBInteger x, RBInteger y);

// The Point class and its constructor, shared by every thread that calls
// GetMouse; both kept for a start, as the next host may answer otherwise.
host::Kept<REALclassRef, host::Lifetime::kStart> gPointClass;
host::Kept<PointConstructorFn, host::Lifetime::kStart> gPointConstructor;

}  // namespace

namespace desktop_input {

REALobject NewPoint(bool (*where)(int32_t &x, int32_t &y)) {
  REALclassRef pointClass = gPointClass.Get([] { return host::ObjectType("REALbasic.Point"); });
  if (!pointClass) return nullptr;
  REALobject point = host::CreateInstance(pointClass);
  if (!point) return nullptr;
  PointConstructorFn constructor = gPointConstructor.Get([point] {
    return reinterpret_cast<PointConstructorFn>(
        host::LoadObjectMethod(point, "Constructor(x as Integer, y as Integer)"));
  });
  int32_t x = 0;
  int32_t y = 0;
  if (!constructor || !where(x, y)) {
    host::UnlockObject(point);
    return nullptr;
  }
  constructor(point, x, y);
  return point;
}

int32_t ToScreenCoordinate(double value) {
  if (value != value) return 0;  // NaN
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t DoubleClickTicks(int32_t milliseconds) { return milliseconds / 16; }

}  // namespace desktop_input
