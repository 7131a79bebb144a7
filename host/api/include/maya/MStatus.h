/*
 * Carries the outcome of an API call as a small value wrapping one code, which starts as success.
 * Methods return it or fill it in, and callers test it by comparison, by conversion to bool or
 * through the macros below. Two of those macros also leave the calling function on failure.
 */
#pragma once

#include <iosfwd>

#include <maya/MTypes.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MString;

class MStatus {
 public:
  enum MStatusCode {
    kSuccess = 0,
    kFailure,
    kInsufficientMemory,
    kInvalidParameter,
    kLicenseFailure,
    kUnknownParameter,
    kNotImplemented,
    kNotFound,
    kEndOfFile
  };

  MStatus() = default;
  // Not explicit, so a method returning MStatus can simply return a code such as MS::kNotFound.
  MStatus(MStatusCode code) : code_(code) {}
  MStatus(const MStatus&) = default;
  MStatus& operator=(const MStatus&) = default;

  bool operator==(const MStatus& o) const { return code_ == o.code_; }
  // Comparing with a bare code has its own overload, so it does not go through operator bool,
  // where success becomes 1 although kSuccess is 0.
  bool operator==(MStatusCode c) const { return code_ == c; }
  bool operator!=(const MStatus& o) const { return code_ != o.code_; }
  bool operator!=(MStatusCode c) const { return code_ != c; }
  // True means success, the reverse of the numeric code, where success is zero.
  operator bool() const { return code_ == kSuccess; }

  bool error() const { return code_ != kSuccess; }
  void clear() { code_ = kSuccess; }
  MStatusCode statusCode() const { return code_; }
  MString errorString() const;
  void perror(const char* prefix) const;
  void perror(const MString& prefix) const;
  // What the status-checking macros print: the error, the file and the line.
  void pAPIerror(const char* file, int line) const;

  friend bool operator==(MStatusCode c, const MStatus& s) { return s.code_ == c; }
  friend bool operator!=(MStatusCode c, const MStatus& s) { return s.code_ != c; }
  friend std::ostream& operator<<(std::ostream& os, const MStatus& s);

 private:
  MStatusCode code_ = kSuccess;
};

// The host's shorthand: MS::kSuccess is MStatus::kSuccess.
typedef MStatus MS;

// Report a failed status on standard error with the file and line where it was seen.
#define CHECK_MSTATUS(_status)                                                      \
  do {                                                                              \
    MStatus _mq_status = (_status);                                                 \
    if (MStatus::kSuccess != _mq_status) _mq_status.pAPIerror(__FILE__, __LINE__);  \
  } while (0)

// The status expression is evaluated once, into a local copy, so a call passed here runs a single
// time. _retVal is evaluated only on failure. The do/while (0) wrapper makes the macro one
// statement, so it fits an unbraced if with an else.
#define CHECK_MSTATUS_AND_RETURN(_status, _retVal)                                 \
  do {                                                                              \
    MStatus _mq_status = (_status);                                                 \
    if (MStatus::kSuccess != _mq_status) {                                          \
      _mq_status.pAPIerror(__FILE__, __LINE__);                                     \
      return (_retVal);                                                             \
    }                                                                               \
  } while (0)

// Hands the failed status itself to the caller, so the enclosing function must return MStatus or a
// type made from it. A caller that checks the result the same way reports the error again with its
// own file and line.
#define CHECK_MSTATUS_AND_RETURN_IT(_status)                                       \
  do {                                                                              \
    MStatus _mq_status = (_status);                                                 \
    if (MStatus::kSuccess != _mq_status) {                                          \
      _mq_status.pAPIerror(__FILE__, __LINE__);                                     \
      return _mq_status;                                                            \
    }                                                                               \
  } while (0)

// An expression rather than a statement: it reports nothing and can stand inside an if condition.
#define MFAIL(_status) (MStatus::kSuccess != (_status))

OPENMAYA_NAMESPACE_CLOSE
