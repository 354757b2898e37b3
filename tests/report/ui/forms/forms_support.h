#pragma once
// Driving the engine's windows as a user would: keys sent to a control, and a timer that finds
// the modal window when it shows and answers it.
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <functional>

namespace tarmin::test {

inline void key(QWidget *w, int k, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// Each character as its key: letters as the upper-case key with the typed text.
inline void type(QWidget *w, const QString &text)
{
    for (QChar c : text)
        key(w, c.toUpper().unicode(), QString(c));
}

// Runs `answer` on the first modal window of type T that shows up.
template <typename T>
void answerModal(std::function<void(T *)> answer)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(w);
        }
    });
    timer->start();
}

} // namespace tarmin::test
