#include "scene/failing_alloc.h"

#include <cstdlib>
#include <new>

namespace {

thread_local long tCountdown = 0;  // 0: disarmed
thread_local bool tHit = false;

bool ShouldFail() {
  if (tCountdown == 0) return false;
  if (--tCountdown != 0) return false;
  tHit = true;
  return true;
}

void* Allocate(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

namespace mqtest {
namespace failing_alloc {

void FailAt(long n) {
  tHit = false;
  tCountdown = n;
}

bool Disarm() {
  tCountdown = 0;
  return tHit;
}

}  // namespace failing_alloc
}  // namespace mqtest

// Every operator new of the test program (and the host and plug-ins it loads) comes here.
void* operator new(std::size_t size) {
  if (ShouldFail()) throw std::bad_alloc();
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  if (ShouldFail()) throw std::bad_alloc();
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (ShouldFail()) return nullptr;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (ShouldFail()) return nullptr;
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
