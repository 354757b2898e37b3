#pragma once
// Project files against the main window's model: what a save takes from it and what an open
// puts back, decoded through the configuration decoder.
#include "app/core/projectfile.h"

#include <QString>

#include <memory>

namespace tarmin {

class DeviceCatalogue;
class MainModel;

// The fields of the model that a project file carries.
std::unique_ptr<ProjectData> projectDataOf(const MainModel &model);
void applyProjectData(MainModel &model, const ProjectData &data);

// Saves the model's project; a failure is shown ("Ошибка сохранения файла" and the reason)
// and keeps any earlier file whole. Returns whether the file was written.
bool saveProject(const MainModel &model, const QString &path);

// Opens a project into the model and decodes its configuration image. Only a whole project
// whose configuration image decodes changes the model; anything else is shown and leaves the
// model exactly as it was. Returns whether the model was rebuilt (the caller then rebuilds the
// tree).
bool openProject(MainModel &model, DeviceCatalogue &catalogue, const QString &path);

} // namespace tarmin
