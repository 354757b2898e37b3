#pragma once
// Dialog pages shown as windows: the page's window is built once, its controls get toolkit
// controls at their places, and the window runs modally before the report is prepared.
namespace tarmin::report {

class TqnvDialogPage;

// Shows the page modally and answers the window's modal result (2 when it was closed or
// cancelled). The controls keep what the user entered.
int RunDialogPage(TqnvDialogPage &Page);

// Makes the environment show dialog pages this way (the program and the commands that have a
// display); headless runs leave it out and dialogs pass as they are.
void InstallDialogRunner();
void UninstallDialogRunner();

} // namespace tarmin::report
