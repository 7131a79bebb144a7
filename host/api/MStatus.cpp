#include <maya/MStatus.h>

#include <iostream>

#include <maya/MString.h>

// Defined where the API declares them, in its versioned namespace.
OPENMAYA_MAJOR_NAMESPACE_OPEN

MString MStatus::errorString() const {
  switch (code_) {
    case MStatus::kSuccess: return "No error";
    case MStatus::kFailure: return "Unexpected Internal Failure";
    case MStatus::kInsufficientMemory: return "Insufficient Memory";
    case MStatus::kInvalidParameter: return "Invalid Parameter";
    case MStatus::kLicenseFailure: return "License Failure";
    case MStatus::kUnknownParameter: return "Unknown Parameter";
    case MStatus::kNotImplemented: return "Not Implemented";
    case MStatus::kNotFound: return "Not Found";
    case MStatus::kEndOfFile: return "End of File";
  }
  return "Unknown Status";
}

void MStatus::perror(const char* prefix) const {
  std::cerr << (prefix ? prefix : "") << ": " << errorString() << std::endl;
}

void MStatus::perror(const MString& prefix) const { perror(prefix.asChar()); }

void MStatus::pAPIerror(const char* file, int line) const {
  std::cerr << file << ":" << line << ": " << errorString() << std::endl;
}

std::ostream& operator<<(std::ostream& os, const MStatus& s) { return os << s.errorString(); }

OPENMAYA_NAMESPACE_CLOSE
