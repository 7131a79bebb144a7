// Makes one chosen allocation of this thread fail with std::bad_alloc, as it would when
// memory runs out there: a test arms it, runs an operation, and learns whether the
// operation got as far as that allocation.
#pragma once

namespace mqtest {
namespace failing_alloc {

// From now on, this thread's nth allocation through operator new (1 for the next) fails.
void FailAt(long n);
// Disarms; true when the chosen allocation was reached (and failed).
bool Disarm();

}  // namespace failing_alloc
}  // namespace mqtest
