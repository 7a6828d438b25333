// A program that asks to stop and then waits in a call that never returns,
// as a print server's library can: only the exit backstop can end it.
#include <chrono>
#include <iostream>
#include <thread>

#include "app/exit_backstop.h"

int main()
{
    kamuro::shell::beginStop();
    std::cout << "stopping" << std::endl;
    std::this_thread::sleep_for(std::chrono::hours(1));
    std::cout << "the wait returned" << std::endl;
    return 3;
}
