// What every platform's VornhaldEvents shares: the Point objects GetMouse
// returns, and the conversion of the coordinates SetMouse is given.
#include "desktop_input.h"

#include "host.h"

namespace {

typedef void (*PointConstructorFn)(REALobject point, RBInteger x, RBInteger y);

// Shared by every thread that calls GetMouse; a thread that finds one empty
// asks the host, which gives every thread the same answer.
SharedAddress<REALclassRef> gPointClass;
SharedAddress<PointConstructorFn> gPointConstructor;

}  // namespace

void ClearPointCache() {
  gPointClass.Store(nullptr);
  gPointConstructor.Store(nullptr);
}

namespace desktop_input {

REALobject NewPoint(bool (*where)(int32_t &x, int32_t &y)) {
  REALclassRef pointClass = gPointClass.Load();
  if (!pointClass) {
    pointClass = host::ObjectType("REALbasic.Point");
    gPointClass.Store(pointClass);
  }
  if (!pointClass) return nullptr;
  REALobject point = host::CreateInstance(pointClass);
  if (!point) return nullptr;
  PointConstructorFn constructor = gPointConstructor.Load();
  if (!constructor) {
    constructor = reinterpret_cast<PointConstructorFn>(
        host::LoadObjectMethod(point, "Constructor(x as Integer, y as Integer)"));
    gPointConstructor.Store(constructor);
  }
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

}  // namespace desktop_input
