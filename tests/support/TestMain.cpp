// main() of every test program: a QApplication on the offscreen platform (so
// widget tests can run headless), then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// Qt keeps some allocations until process exit on purpose; leak reports of
// the sanitizer build would only be noise (test listing runs at build time).
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    // The browser engine of the in-app page shares its GL contexts; Qt wants
    // this said before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
