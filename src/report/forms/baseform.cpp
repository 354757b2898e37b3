/*
 * Keeps a dialog's controls, shared images and child forms at one screen resolution, and lets its
 * controls be lent to another window. A resolution asked for before the first show is stored and
 * applied by showEvent; one asked for during a switch waits until that switch ends.
 */
#include "report/forms/baseform.h"

#include "report/core/resources.h"

#include <QShowEvent>

namespace tarmin::report {

TqnvBaseForm::TqnvBaseForm(QWidget *Parent, Qt::WindowFlags Flags) : QDialog(Parent, Flags)
{
    // The engine's windows are designed in Tahoma 8.
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
}

void TqnvBaseForm::AfterConstruction()
{
    BeginPPIChange();
    UpdateFormPPI(kScreenPPI);
    FCurrentFormPPI = kScreenPPI;
    EndPPIChange();
    UpdateResouces();
}

void TqnvBaseForm::UpdateFormPPI(int NewPPI)
{
    // The search is recursive, so controls nested at any depth are told, but only those that
    // implement the interface.
    for (QWidget *w : findChildren<QWidget *>())
        if (auto *aware = dynamic_cast<IqnvDPIAwareControl *>(w))
            aware->DPIChanged(NewPPI);
    GlobalResources().SetImagesPPI(NewPPI);
}

void TqnvBaseForm::applyPPI(int NewPPI)
{
    BeginPPIChange();
    UpdateFormPPI(NewPPI);
    FCurrentFormPPI = NewPPI;
    UpdateResouces();
    // Direct child forms only: each passes the value on to its own children through its own
    // ChangePPI.
    for (TqnvBaseForm *child : findChildren<TqnvBaseForm *>(Qt::FindDirectChildrenOnly))
        child->ChangePPI(NewPPI);
    EndPPIChange();
    AfterPPIChange();
}

void TqnvBaseForm::ChangePPI(int NewPPI)
{
    if (FUpdatingPPI) {
        // Only the latest request survives: if 144 and then 192 arrive during a switch to 120, 192
        // alone is applied afterwards.
        FPendingPPI = NewPPI;
        return;
    }
    if (!FShowed) {
        FSavedPPI = NewPPI;
        return;
    }
    FUpdatingPPI = true;
    if (NewPPI != FCurrentFormPPI)
        applyPPI(NewPPI);
    FUpdatingPPI = false;
    if (FPendingPPI) {
        const int next = *FPendingPPI;
        // Emptied before the call, so that the same request is not run again.
        FPendingPPI.reset();
        ChangePPI(next);
    }
}

void TqnvBaseForm::showEvent(QShowEvent *Event)
{
    BeforeShow();
    if (FNeedUpdatePPI && FSavedPPI == 0) {
        UpdateFormPPI(FCurrentFormPPI ? FCurrentFormPPI : kScreenPPI);
        FNeedUpdatePPI = false;
    }
    BeforeToolkitShow();
    QDialog::showEvent(Event);
    if (!FShowed) {
        // Must be set before ChangePPI, which would otherwise just store the value again.
        FShowed = true;
        if (FSavedPPI != 0) {
            const int saved = FSavedPPI;
            FSavedPPI = 0;
            ChangePPI(saved);
        }
    }
    emit FormShown();
}

void TqnvBaseForm::hideEvent(QHideEvent *Event)
{
    QDialog::hideEvent(Event);
    emit FormHidden();
}

void TqnvBaseForm::HostControls(QWidget *Host)
{
    for (const QPointer<QWidget> &c : FHostedControls)
        if (c) {
            c->setParent(Host);
            // Qt hides a widget when its parent changes, so it has to be shown again. Controls
            // destroyed meanwhile read as null and are skipped.
            c->show();
        }
    BeforeShow();
    emit FormShown();
}

void TqnvBaseForm::UnhostControls(int ModalResult)
{
    setResult(ModalResult);
    for (const QPointer<QWidget> &c : FHostedControls)
        if (c) {
            c->setParent(this);
            c->show();
        }
    emit FormHidden();
}

} // namespace tarmin::report
