/*
 * Keeps two process-wide atomic counters for the test plug-ins to bump on each delivery and
 * destruction, and for tests to read and zero; atomics allow increments from worker threads.
 */
#include "probe.h"

#include <atomic>

namespace zebtest {
namespace {
std::atomic<int> deliveryCount{0};
std::atomic<int> destructionCount{0};
} // namespace

void recordDelivery()
{
    ++deliveryCount;
}

void recordDestruction()
{
    ++destructionCount;
}

int deliveries()
{
    return deliveryCount;
}

int destructions()
{
    return destructionCount;
}

void resetCounters()
{
    deliveryCount = 0;
    destructionCount = 0;
}

} // namespace zebtest
