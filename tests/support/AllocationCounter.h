#pragma once

#include <cstddef>

namespace anvelora::test
{
// Counts calls of the global operator new (all forms) made on the current
// thread while an instance lives. Instances may nest.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    std::size_t count() const;

private:
    std::size_t start;
};
} // namespace anvelora::test
