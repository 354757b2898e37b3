#pragma once
// "Установка CAN адреса": moves one block of the editor's records to another CAN address.
#include "blocks/nodes.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tarmin {

class TNodeID : public QDialog {
    Q_OBJECT
public:
    // `selectedAddress`: the address of the row the user chose; `nodes`: the records to move in.
    TNodeID(NodeArray &nodes, int selectedAddress, QWidget *parent = nullptr);

    int selectedAddress;
    NodeArray *nodes;

    QLineEdit *Edit1;
    QPushButton *Button1; // "OK"
    QPushButton *Button2; // "Отмена"

public slots:
    void FormShow();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace tarmin
