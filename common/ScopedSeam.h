#pragma once
// A service put in place for as long as this object lives, with the one that was in force before
// put back when it ends, however it ends: the test seams of the desktop, the shell and the
// registry. Set replaces the service and answers the one it replaced.
template <typename Service, Service* (*Set)(Service*)>
class ScopedSeam {
 public:
  explicit ScopedSeam(Service* service) : previous_(Set(service)) {}
  ~ScopedSeam() { Set(previous_); }
  ScopedSeam(const ScopedSeam&) = delete;
  ScopedSeam& operator=(const ScopedSeam&) = delete;

 private:
  Service* previous_;
};
