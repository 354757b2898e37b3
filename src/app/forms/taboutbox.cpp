/*
 * Builds the box that shows the program's icon, name, build number and a contact line, and makes
 * one sound each time it is constructed. The sound goes through a replaceable function held in a
 * single static that all boxes share. OK closes the box with the accepted result.
 */
#include "app/forms/taboutbox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tarmin {
namespace {

TAboutBox::Beeper &beeper()
{
    // Created empty on first use. An empty function makes the constructor fall back to the system
    // beep.
    static TAboutBox::Beeper b;
    return b;
}

} // namespace

QString programFileVersion() { return QStringLiteral(TARMIN_FILE_VERSION); }

TAboutBox::Beeper TAboutBox::setBeeper(Beeper b)
{
    // The old function is moved out before the new one goes in, so a caller can pass the returned
    // value back later to restore it. The first call returns an empty function, and passing that
    // back brings the system beep back.
    Beeper old = std::move(beeper());
    beeper() = std::move(b);
    return old;
}

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About"));
    auto *panel = new QWidget(this);
    panel->setAutoFillBackground(true);
    ProgramIcon = new QLabel(panel);
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    // Stretched to the box's picture size, keeping its proportions.
    ProgramIcon->setPixmap(icon.pixmap(64, 64).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ProductName = new QLabel(QStringLiteral("Конфигуратор TARMIN"), panel);
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    Version = new QLabel(QStringLiteral("Build "), panel);
    Contact = new QLabel(QStringLiteral("Техническая поддержка: у поставщика оборудования"), panel);
    auto *texts = new QVBoxLayout;
    texts->addWidget(ProductName);
    texts->addWidget(Version);
    texts->addWidget(Contact);
    texts->addStretch();
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(ProgramIcon, 0, Qt::AlignTop);
    panelLayout->addLayout(texts, 1);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addStretch();
    auto *main = new QVBoxLayout(this);
    main->addWidget(panel);
    main->addLayout(buttons);
    setFixedSize(sizeHint());

    Version->setText(QStringLiteral("Build ") + programFileVersion());
    if (beeper())
        beeper()();
    else
        QApplication::beep();
}

void TAboutBox::OKButtonClick() { accept(); }

} // namespace tarmin
