/*
 * Names the numeric types an attribute or data value can have, from single numbers to fixed
 * groups.
 */
#pragma once

#include <maya/MTypes.h>

#include <maya/MFnData.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnNumericData : public MFnData {
 public:
  enum Type {
    kInvalid = 0,
    kBoolean,
    kByte,
    kChar,
    kShort,
    k2Short,
    k3Short,
    kLong,
    /* An alias: both names equal 7, so a switch can't have a case for each. */
    kInt = kLong,
    k2Long,
    k2Int = k2Long,
    k3Long,
    k3Int = k3Long,
    kInt64,
    kAddr,
    kFloat,
    k2Float,
    k3Float,
    kDouble,
    k2Double,
    k3Double,
    k4Double,
    kLast
  };
  MFn::Type type() const override { return MFn::kNumericData; }
};

OPENMAYA_NAMESPACE_CLOSE
