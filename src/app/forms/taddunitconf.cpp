/*
 * Lays out the dialog that sets up one block and connects it to a ModuleSetup, which does the
 * actual work. The slots pass the user's choices to that object; its changed signal runs showView,
 * which copies the whole view back into the widgets. The check box and the bit rate list both show
 * state and send it, so showView silences them while it fills them. The widgets must exist before
 * FormCreate runs, because it connects them and fills them at once.
 */
#include "app/forms/taddunitconf.h"

#include "common/paths.h"
#include "common/ui/dialogs.h"
#include "common/ui/help.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarmin {

TAddUnitConf::TAddUnitConf(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Настройка модулей"));

    StaticText2 = new QLabel(this);
    ButtonedEdit1 = new QLineEdit(this);
    ButtonedEdit1->setReadOnly(true);
    // The field is read only, so this button at its end is the way to change the path.
    QAction *pick = ButtonedEdit1->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    connect(pick, &QAction::triggered, this, &TAddUnitConf::ButtonedEdit1RightButtonClick);
    Button1 = new QPushButton(QStringLiteral("Получить"), this);
    connect(Button1, &QPushButton::clicked, this, &TAddUnitConf::Button1Click);

    auto *data = new QGroupBox(QStringLiteral("Данные блока"), this);
    StaticText3 = new QLabel(data);
    StaticText4 = new QLabel(data);
    StaticText5 = new QLabel(data);
    StaticText6 = new QLabel(data);
    StaticText7 = new QLabel(data);
    CheckBox1 = new QCheckBox(QStringLiteral("Совместимость с Л2"), data);
    ComboBox1 = new QComboBox(data);
    // The position of an item carries the meaning, not its text: the index goes to setBitRateItem
    // and comes back as bitRateItem. Reordering the list would therefore change what each entry
    // selects.
    ComboBox1->addItems({QStringLiteral("125 кбит/сек"), QStringLiteral("500 кбит/сек"), QStringLiteral("1000 кбит/сек")});
    auto *dataLayout = new QVBoxLayout(data);
    for (QWidget *w : {static_cast<QWidget *>(StaticText3), static_cast<QWidget *>(StaticText4),
                       static_cast<QWidget *>(StaticText5), static_cast<QWidget *>(StaticText6),
                       static_cast<QWidget *>(StaticText7), static_cast<QWidget *>(CheckBox1),
                       static_cast<QWidget *>(ComboBox1)})
        dataLayout->addWidget(w);
    // Wide enough for its longest "Нет данных" line, so the page beside it does not jump
    // sideways when a block is read.
    data->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Адрес блока: Нет данных")) + 40);

    PageControl1 = new QTabWidget(this);
    auto *quick = new QWidget(PageControl1);
    PageControl1->addTab(quick, QStringLiteral("Быстрые операции"));
    auto *types = new QGroupBox(QStringLiteral("Установить тип блока"), quick);
    auto *typeGrid = new QGridLayout(types);
    const auto &models = UnitName();
    // Next free grid row for each family's column. The family number is used as an index here, so
    // it must stay within 0 to 3. The third model of family 1, for example, finds 2 in inColumn[1]
    // and lands in row 2 of column 1.
    int inColumn[4] = {};
    for (int row = 0; row < int(models.size()); ++row) {
        auto *b = new QPushButton(QString::fromUtf16(models[size_t(row)].button), types);
        // The array has 13 places, so the model table may not grow beyond 13 rows without
        // enlarging it. The same row number is captured by value for the click, which keeps button
        // and model paired.
        modelButtons[size_t(row)] = b;
        const int column = int(familyOf(models[size_t(row)].code)); // one column per family
        typeGrid->addWidget(b, inColumn[column]++, column);
        connect(b, &QPushButton::clicked, this, [this, row] { ModelButtonClick(row); });
    }
    auto *address = new QGroupBox(QStringLiteral("Установить адрес"), quick);
    Button14 = new QPushButton(QStringLiteral("Адрес 1"), address);
    UpDown1 = new QSpinBox(address);
    // Values from 1 to 125 fit into a uint8_t, so the cast in Button15Click loses nothing.
    UpDown1->setRange(1, 125);
    UpDown1->setValue(1);
    Button15 = new QPushButton(QStringLiteral("Установить"), address);
    connect(Button14, &QPushButton::clicked, this, &TAddUnitConf::Button14Click);
    connect(Button15, &QPushButton::clicked, this, &TAddUnitConf::Button15Click);
    auto *addressLayout = new QHBoxLayout(address);
    addressLayout->addWidget(Button14);
    addressLayout->addSpacing(12);
    addressLayout->addWidget(UpDown1);
    addressLayout->addWidget(Button15);
    addressLayout->addStretch();
    auto *quickLayout = new QVBoxLayout(quick);
    quickLayout->addWidget(types);
    quickLayout->addWidget(address);
    quickLayout->addStretch();

    auto *temp = new QHBoxLayout;
    temp->addWidget(new QLabel(QStringLiteral("Папка для временных файлов"), this));
    temp->addWidget(ButtonedEdit1, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(StaticText2, 1);
    top->addWidget(Button1);
    auto *main = new QVBoxLayout(this);
    main->addLayout(temp);
    main->addLayout(top);
    auto *middle = new QHBoxLayout;
    middle->addWidget(data);
    middle->addWidget(PageControl1, 1);
    main->addLayout(middle);

    installHelpKey(this, QStringLiteral("TARMIN_Configurator.chm"), 18);
    FormCreate();
}

TAddUnitConf::~TAddUnitConf() = default;

void TAddUnitConf::FormCreate()
{
    setup_ = std::make_unique<ModuleSetup>(besideProgram(QStringLiteral("config.dat")), documentsDir());
    // The callback uses this dialog as parent and setup_ for the starting folder. The dialog owns
    // setup_, so the callback cannot outlive either of them.
    setup_->setFolderPicker([this] {
        return fileChooser().chooseFolder(this, QStringLiteral("Папка с файлами устройства (TARMIN-L2 Files *.tl2, TARMIN-L6 Files *.tl6)"),
                                          setup_->deviceFolder());
    });
    connect(setup_.get(), &ModuleSetup::changed, this, &TAddUnitConf::showView);
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) { setup_->setCompatibility(on); });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int item) { setup_->setBitRateItem(item); });
    // Nothing has reported a change through the new connections yet, so the first fill is asked
    // for directly.
    showView();
}

void TAddUnitConf::showView()
{
    const ModuleSetupView &v = setup_->view();
    StaticText2->setText(v.deviceFolderText);
    ButtonedEdit1->setText(QDir::toNativeSeparators(v.tempFolder));
    StaticText3->setText(v.typeText);
    StaticText4->setText(v.addressText);
    StaticText5->setText(v.hardwareText);
    StaticText6->setText(v.softwareText);
    StaticText7->setText(v.dateText);
    // Both blockers last until the end of the function. Without them setChecked and
    // setCurrentIndex would fire the handlers from FormCreate and send the values just read back
    // into setup_, as if the user had chosen them.
    const QSignalBlocker checkQuiet(CheckBox1);
    const QSignalBlocker comboQuiet(ComboBox1);
    CheckBox1->setChecked(v.compatibilityChecked);
    CheckBox1->setEnabled(v.compatibilityEnabled);
    ComboBox1->setCurrentIndex(v.bitRateItem);
}

void TAddUnitConf::Button1Click() { setup_->getBlock(); }

void TAddUnitConf::ButtonedEdit1RightButtonClick()
{
    // The chooser opens at the current temporary folder. Its answer is passed on as it stands, and
    // the field shows the new path when showView next runs.
    const QString folder = fileChooser().chooseFolder(this, QStringLiteral("Папка для временных файлов"), setup_->view().tempFolder);
    setup_->setTempFolder(folder);
}

// A shortcut that sends 1 whatever the spin box holds.
void TAddUnitConf::Button14Click() { setup_->setAddress(1); }

void TAddUnitConf::Button15Click() { setup_->setAddress(uint8_t(UpDown1->value())); }

void TAddUnitConf::ModelButtonClick(int row)
{
    // The slot is public and takes a plain number, so a row outside the model table is ignored
    // instead of indexing past it. Row 0 sends the code of the table's first model.
    if (row >= 0 && row < int(UnitName().size()))
        setup_->setModel(UnitName()[size_t(row)].code);
}

} // namespace tarmin
