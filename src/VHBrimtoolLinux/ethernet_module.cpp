// VornhaldEthernetUtilities: the hardware addresses of the interfaces that
// carry an IPv4 address, numbered from 1 in the order the platform lists
// them (see ethernet_walk.h).
//
// Both methods take the same walk, so GetEthernetAddress(n) answers for
// every n from 1 to GetEthernetAddressCount() while the list is unchanged.
#include "ethernet_walk.h"
#include "host.h"
#include "modules.h"

RBInteger GetEthernetAddressCount() {
  ethernet::WalkResult result;
  return ethernet::Walk(0, result) ? result.count : -1;
}

REALstring GetEthernetAddress(RBInteger iID) {
  ethernet::WalkResult result;
  if (!ethernet::Walk(iID, result) || !result.matched) return nullptr;

  // "00 1A 2B 3C 4D 5E": digit, digit, space for each byte; the last space is
  // not handed on.
  static const char kDigits[] = "0123456789ABCDEF";
  char text[18];
  for (int i = 0; i < 6; ++i) {
    text[i * 3] = kDigits[result.address[i] >> 4];
    text[i * 3 + 1] = kDigits[result.address[i] & 0xF];
    text[i * 3 + 2] = ' ';
  }
  return host::fetched::BuildString(text, 17);
}
