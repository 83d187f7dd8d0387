#include "platform/ui/Application.h"

#include <QApplication>
#include <QStringList>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/Documents.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/LayerPrivate.h"

namespace ui {

namespace {

Application* gShared = nullptr;
bool gRunningLoop = false;  // applicationMain's event loop is running
int gSignalPipe[2] = {-1, -1};

// The signal handler only writes a byte; the loop does the rest.
void onSignal(int)
{
    const char byte = 1;
    if (gSignalPipe[1] >= 0) {
        [[maybe_unused]] ssize_t n = ::write(gSignalPipe[1], &byte, 1);
    }
}

void watchSignals(QObject* context)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0) {
        std::perror("scanpad: socketpair");
        return;
    }
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [] {
        char buffer[16];
        [[maybe_unused]] ssize_t n = ::read(gSignalPipe[0], buffer, sizeof buffer);
        if (Application* app = Application::shared()) {
            app->terminate();
        } else {
            QCoreApplication::exit(0);
        }
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(sig, &action, nullptr);
    }
}

void useInterfaceFont()
{
    const QStringList families = QFontDatabase::families();
    if (families.contains(QStringLiteral("Noto Sans CJK SC"))) {
        QFont f = QApplication::font();
        f.setFamilies({QStringLiteral("Noto Sans CJK SC")});
        QApplication::setFont(f);
    }
}

}  // namespace

// Qt wants a runtime folder (XDG_RUNTIME_DIR) and warns on every start
// without one. A session normally has it; where none is set (a service, a
// container, a test's display), the app uses a folder of its own: the same
// one each run when it is ours and private, else a fresh one.
void usePrivateRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        return;
    }
    const uid_t uid = ::getuid();
    const QByteArray base = qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
    const QByteArray fixed = base + "/scanpad-runtime-" + QByteArray::number(uint(uid));
    auto isPrivateFolder = [uid](const QByteArray& path) {
        struct stat st {};
        return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
               (st.st_mode & 0777) == 0700;
    };
    ::mkdir(fixed.constData(), 0700);  // already there: looked at below
    if (isPrivateFolder(fixed)) {
        qputenv("XDG_RUNTIME_DIR", fixed);
        return;
    }
    QByteArray fresh = base + "/scanpad-runtime-XXXXXX";
    if (::mkdtemp(fresh.data())) {
        qputenv("XDG_RUNTIME_DIR", fresh);
    }
}

void nameTheApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("scanpad"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SCANPAD_VERSION));
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setApplicationDisplayName(QStringLiteral("scanpad"));
    }
}

Application::Application(std::unique_ptr<ApplicationDelegate> delegate) : delegate_(std::move(delegate)) {}

Application::~Application()
{
    if (gShared == this) {
        gShared = nullptr;
    }
}

Application* Application::shared()
{
    return gShared;
}

ApplicationDelegate* Application::delegate() const
{
    return delegate_.get();
}

std::unique_ptr<Application> Application::start(std::unique_ptr<ApplicationDelegate> delegate)
{
    std::unique_ptr<Application> app(new Application(std::move(delegate)));
    gShared = app.get();
    if (app->delegate_) {
        app->launched_ = app->delegate_->applicationDidFinishLaunching();
        if (app->launched_) {
            app->delegate_->applicationDidBecomeActive();
        }
    }
    return app;
}

void Application::enterBackground()
{
    if (background_ || terminated_ || !delegate_) {
        return;
    }
    background_ = true;
    delegate_->applicationWillResignActive();
    delegate_->applicationDidEnterBackground();
}

void Application::enterForeground()
{
    if (!background_ || terminated_ || !delegate_) {
        return;
    }
    background_ = false;
    delegate_->applicationWillEnterForeground();
    delegate_->applicationDidBecomeActive();
}

void Application::terminate()
{
    if (terminated_) {
        return;
    }
    enterBackground();
    terminated_ = true;
    if (delegate_) {
        delegate_->applicationWillTerminate();
    }
    if (gRunningLoop) {
        QCoreApplication::exit(0);
    }
}

int applicationMain(int argc, char** argv, std::function<std::unique_ptr<ApplicationDelegate>()> makeDelegate)
{
    usePrivateRuntimeFolder();
    std::unique_ptr<QApplication> ownApp;
    if (!QCoreApplication::instance()) {
        // The in-app web page's browser engine shares GL contexts; Qt wants
        // that said before the application object exists.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        ownApp = std::make_unique<QApplication>(argc, argv);
    }
    nameTheApplication();
    QGuiApplication::setQuitOnLastWindowClosed(false);  // closing the window goes through terminate()
    // The browser engine writes a dump of its graphics set-up at every first
    // page; nothing a user needs (QT_LOGGING_RULES can bring it back).
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    useInterfaceFont();

    QObject context;
    watchSignals(&context);
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &context, [](Qt::ApplicationState state) {
        Application* app = Application::shared();
        if (!app) {
            return;
        }
        if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) {
            app->enterBackground();
        } else if (state == Qt::ApplicationActive) {
            app->enterForeground();
        }
    });

    std::unique_ptr<Application> app = Application::start(makeDelegate ? makeDelegate() : nullptr);
    if (!app->didLaunch()) {
        app.reset();
        foundation::Scheduler::main().clear();
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
            std::signal(sig, SIG_DFL);
        }
        return 1;
    }
    gRunningLoop = true;
    const int code = app->isTerminated() ? 0 : QCoreApplication::exec();
    gRunningLoop = false;
    app->terminate();  // a loop ended some other way still says goodbye
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        std::signal(sig, SIG_DFL);
    }
    app.reset();
    foundation::Scheduler::main().clear();
    return code;
}

}  // namespace ui
