// Built by the compile checks: as it is, it must build; with one of the MQ_BARE_ macros
// defined it must not, because the API's classes live in the host's versioned namespace and
// a bare global declaration names a different class.
#ifdef MQ_BARE_BEFORE_INCLUDE
class MDagPath;
#endif

#include <maya/MDagPath.h>
#include <maya/MStatus.h>

#ifdef MQ_BARE_FORWARD_DECLARATION
class MDagPath;
#endif

namespace MHWRender {
#ifdef MQ_BARE_MHWRENDER_DECLARATION
class MFrameContext;
#endif
}  // namespace MHWRender

MStatus lengthOf(const MDagPath& path, unsigned int& length) {
  MStatus st;
  length = path.length(&st);
  return st;
}
