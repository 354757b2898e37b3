/*
 * Puts the in-memory model back to its start-up state in place, overwriting each field rather than
 * building a new object. Counts go to zero along with the arrays they describe, and the flags
 * return to their in-class values.
 */
#include "app/core/mainmodel.h"

namespace tarmin {

MainModel::MainModel() = default;

void MainModel::resetToCreation()
{
    for (sNode &n : nodes)
        n.clear();
    headerTexts.fill(QString());
    projectCanMap.fill(0);
    projectNodeCount = 0;
    projectCounts.fill(0);
    configImage.fill(0);
    configLength = 0;
    logicLength = 0;
    importDataFlag = 0;
    logicImage.fill(0);
    projectWords.fill(0);
    projectLogicBlocks.fill(sLogicBlock());
    for (sRange &r : projectRanges) {
        r.Reserved = 0;
        r.List.fill(QString());
    }
    projectReserved.fill(0);
    for (auto &t : statusTables)
        t.fill(0);
    rawEvents.fill(0);
    eventEntries.fill(sEventEntry());
    eventEntryCount = 0;
    eventOrder.fill(0);
    noEvents = 1;
    rawFaults.fill(0);
    faultEntries.fill(sFaultEntry());
    faultEntryCount = 0;
    faultOrder.fill(0);
    noFaults = 0;
    treeData.fill(sTreeEntry());
    busMismatchFound = 0;
    // While this is 1, ReadParameterValues fills device rows with the no-data text and sends no
    // requests.
    noDeviceData = 1;
    paramRows.fill(sNodeSetting());
    rowKinds.fill(RowTypedValue);
    pickLists.fill(QString());
    paramRowCount = 0;
    logicBlocks.fill(sLogicBlock());
    logicBlockCount = 0;
    failedPollCount = 0;
    listing.clear();
}

} // namespace tarmin
