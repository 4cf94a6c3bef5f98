#pragma once

// Counters shared by the test plug-ins and the test, whichever library a plug-in is loaded
// from and whichever thread it receives on.
namespace zebtest {

void recordDelivery();
void recordDestruction();
int deliveries();
int destructions();
void resetCounters();

} // namespace zebtest
