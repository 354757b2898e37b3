// A Qt plugin, loaded only by tests that start the configurator as a process (through
// QT_QPA_GENERIC_PLUGINS=tarminanswers:LOGFILE), that answers its modal windows as a user
// would who declines every question: a message box gets Cancel when it offers it and OK
// otherwise, any other dialog is rejected. Every window it answers is appended to LOGFILE as
// one line "caption|text", so that the test can see what the program asked and reported.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

class Answerer : public QObject {
public:
    explicit Answerer(const QString &logPath) : log_(logPath)
    {
        connect(&timer_, &QTimer::timeout, this, &Answerer::answer);
        timer_.start(20);
    }

private:
    void record(const QString &caption, const QString &text)
    {
        if (log_.isEmpty())
            return;
        QFile f(log_);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            QString line = caption + QLatin1Char('|') + text;
            line.replace(QLatin1Char('\n'), QLatin1Char(' '));
            f.write(line.toUtf8() + '\n');
        }
    }

    void answer()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            record(box->windowTitle(), box->text());
            QAbstractButton *b = box->button(QMessageBox::Cancel);
            if (!b)
                b = box->button(QMessageBox::Ok);
            if (!b && !box->buttons().isEmpty())
                b = box->buttons().first();
            if (b)
                b->click();
            return;
        }
        if (auto *d = qobject_cast<QDialog *>(w)) {
            record(d->windowTitle(), QString());
            d->reject();
        }
    }

    QString log_;
    QTimer timer_;
};

} // namespace

class AnswersPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "answers.json")
public:
    QObject *create(const QString &key, const QString &parameter) override
    {
        if (key.compare(QLatin1String("tarminanswers"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new Answerer(parameter);
    }
};

#include "answers.moc"
