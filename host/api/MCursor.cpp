#include <maya/MCursor.h>

#include <algorithm>

#include "core/tool_contexts.h"

using mqhost::CursorAccess;

MCursor::MCursor(int shape) {
  auto data = std::make_shared<Data>();
  data->shape = shape;
  d = std::move(data);
}

MCursor::MCursor(short width, short height, short hotSpotX, short hotSpotY, unsigned char* bits,
                 unsigned char* mask) {
  auto data = std::make_shared<Data>();
  data->shape = CursorAccess::kBitmap;
  data->width = std::max<short>(width, 0);
  data->height = std::max<short>(height, 0);
  data->hotSpotX = hotSpotX;
  data->hotSpotY = hotSpotY;
  // xbm rows are padded to whole bytes.
  const size_t bytes = static_cast<size_t>((data->width + 7) / 8) * static_cast<size_t>(data->height);
  if (bits) data->bits.assign(bits, bits + bytes);
  if (mask) data->mask.assign(mask, mask + bytes);
  d = std::move(data);
}

MCursor::MCursor(const MCursor& other) = default;
MCursor::~MCursor() = default;
MCursor& MCursor::operator=(const MCursor& other) = default;

bool MCursor::operator==(const MCursor& other) const {
  if (d == other.d) return true;
  const Data& a = *d;
  const Data& b = *other.d;
  if (a.shape != b.shape) return false;
  if (a.shape != CursorAccess::kBitmap) return true;
  return a.width == b.width && a.height == b.height && a.hotSpotX == b.hotSpotX && a.hotSpotY == b.hotSpotY &&
         a.bits == b.bits && a.mask == b.mask;
}

bool MCursor::operator!=(const MCursor& other) const { return !(*this == other); }

const MCursor MCursor::defaultCursor(CursorAccess::kDefault);
const MCursor MCursor::crossHairCursor(CursorAccess::kCrossHair);
const MCursor MCursor::doubleCrossHairCursor(CursorAccess::kDoubleCrossHair);
const MCursor MCursor::editCursor(CursorAccess::kEdit);
const MCursor MCursor::pencilCursor(CursorAccess::kPencil);
const MCursor MCursor::handCursor(CursorAccess::kHand);
