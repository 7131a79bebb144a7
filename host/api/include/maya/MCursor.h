#pragma once

#include <maya/MTypes.h>

#include <memory>

namespace mqhost {
struct CursorAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

// A pointer shape a tool context shows over the views: one of the host's own, or a
// bitmap and mask in xbm form.
class MCursor {
 public:
  MCursor(short width, short height, short hotSpotX, short hotSpotY, unsigned char* bits, unsigned char* mask);
  MCursor(const MCursor& other);
  ~MCursor();
  MCursor& operator=(const MCursor& other);
  bool operator==(const MCursor& other) const;
  bool operator!=(const MCursor& other) const;

  static const MCursor defaultCursor;          // the left arrow
  static const MCursor crossHairCursor;        // '+'
  static const MCursor doubleCrossHairCursor;  // '+' with double lines
  static const MCursor editCursor;             // a wedge-shaped arrow pointing left
  static const MCursor pencilCursor;
  static const MCursor handCursor;             // an open hand

  struct Data;  // the host's representation, opaque to plug-ins

 private:
  friend struct mqhost::CursorAccess;
  explicit MCursor(int shape);
  std::shared_ptr<const Data> d;
};

OPENMAYA_NAMESPACE_CLOSE
