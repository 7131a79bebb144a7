/*
 * Wraps the 32-bit number that identifies a type, given whole or as a prefix and a low byte.
 */
#pragma once

#include <maya/MTypes.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MTypeId {
 public:
  MTypeId() = default;
  MTypeId(unsigned int id) : id_(id) {}
  /* Only the low eight bits of id are kept: 0x1234 and 0x56 give 0x123456, and an id of 0x156
     gives the same. */
  MTypeId(unsigned int prefix, unsigned int id) : id_((prefix << 8) | (id & 0xff)) {}
  unsigned int id() const { return id_; }
  bool operator==(const MTypeId& o) const { return id_ == o.id_; }
  bool operator!=(const MTypeId& o) const { return id_ != o.id_; }

 private:
  unsigned int id_ = 0;
};

OPENMAYA_NAMESPACE_CLOSE
