#include "report/base/guithread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace tarmin::report {

void RunOnGuiThread(const std::function<void()> &Method)
{
    if (!Method)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        Method();
        return;
    }
    QMetaObject::invokeMethod(app, Method, Qt::BlockingQueuedConnection);
}

} // namespace tarmin::report
