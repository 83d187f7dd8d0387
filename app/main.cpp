// scanpad's entry point: the application loop with AppDelegate as delegate.
#include "app/AppDelegate.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv)
{
    return ui::applicationMain(argc, argv, [] { return std::make_unique<AppDelegate>(); });
}
