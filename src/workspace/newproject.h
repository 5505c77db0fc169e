#pragma once

#include "documents/finding.h"
#include "workspace/projectpaths.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace trellim {

// True when name can only name a folder directly inside the folder it is joined to: not
// empty nor blanks alone, no "/" or "\", not "." or "..", not absolute (nor a drive on
// Windows). A blank at either end of other text is kept; the file system decides about it.
bool IsProjectFolderName(const QString& name);

// Creates one folder level. Returns nothing on success, otherwise the system's reason.
std::optional<QString> CreateFolderOrReason(const QString& path);

enum class NewProjectFolder {
    Created,       // the folder was made; Failures says what could not be made in it
    AlreadyExists, // a folder is there already: nothing was touched
    NotCreated,    // the system refused it (FolderReason): nothing was made
};

struct NewProjectOutcome {
    NewProjectFolder Folder = NewProjectFolder::NotCreated;
    QString FolderReason; // the system's reason when the folder was not created
    Findings Failures;    // in creation order: the bin folder or a document that could not be
                          // made, placed at its name, the message a sentence naming its path
                          // and the system's reason

    bool Complete() const { return Folder == NewProjectFolder::Created && Failures.isEmpty(); }
};

struct NewProjectSteps {
    // Runs once the folder and its bin folder are made, before any document is written.
    std::function<void(const ProjectPaths&)> FolderCreated;
    // Writes pargen.xml with the defaults in place of CreateProject, and tells the user itself
    // when it cannot (its failure is not in Failures). Returns whether the file was written.
    std::function<bool(const ProjectPaths&)> WriteGeneralParameters;
    // Also writes pdo.xml with the PDO setting dialog's defaults. "New project" leaves it out
    // (the dialog shows the defaults until saved), but without it the image cannot compose, so
    // a project made without the dialogs needs it.
    bool WritePdoDefaults = false;
};

// Creates a project as "New project" does: the folder (its parent must exist; an existing
// folder is refused), its bin folder, pargen.xml with the defaults and var.xml with the empty
// table (and pdo.xml when asked). Once the folder is made, a failure further on does not stop the other steps: the
// project stays, and Failures lists what is missing. Never throws.
NewProjectOutcome CreateProject(const QString& folder, const NewProjectSteps& steps = {});

} // namespace trellim
