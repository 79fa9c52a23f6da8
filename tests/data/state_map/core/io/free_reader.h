#pragma once
namespace velm {

class FreeReader {
  public:
    // Each target in order: the readers' arguments are written.
    template <class... T> ReadResult record(T&&... targets);
};

} // namespace velm
