#include "platform/Listing.h"

namespace platform {

bool OrdinaryFileExists(const Text& name) {
  constexpr std::uint32_t kNotOrdinary = kAttrDirectory | kAttrHidden | kAttrSystem;
  FindData data;
  Listing listing(name, data);
  if (!listing.IsOpen()) return false;
  do {
    if ((data.attributes & kNotOrdinary) == 0) return true;
  } while (listing.Next(data));
  return false;
}

}  // namespace platform
