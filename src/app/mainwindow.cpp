/*
 * Builds and drives the gateway tool's main window: a column of step buttons placed by pixel
 * constants, a project line with Map and Compare buttons, and a problems panel that can expand
 * below them. The constructor places the widgets, starts the workspace through FormCreate, and
 * restores the stored size before creating the project dialogs that share workspace_. Most step
 * buttons check that a project is open, run a dialog modally and then ask the panel to refresh.
 * The panel's Refreshed signal relabels the EDS and Update buttons and refreshes an open Map or
 * Compare window. Writing the EDS file and updating the device run checks before anything is
 * written. The width and the expanded height are stored in the settings file once, on close.
 */
#include "mainwindow.h"

#include "aboutbox.h"
#include "comparewindow.h"
#include "findinglist.h"
#include "mapwindow.h"
#include "problemsmodel.h"
#include "problemspanel.h"

#include "check/projectcheck.h"
#include "documents/documentnames.h"

#include "app/reportrun.h"
#include "documents/error.h"
#include "documents/fileaccess.h"
#include "editors/generalparameterdialog.h"
#include "editors/newprojectdialog.h"
#include "editors/pdosettingdialog.h"
#include "editors/sdosettingdialog.h"
#include "gui/dialogframe.h"
#include "gui/guardedaction.h"
#include "gui/messages.h"
#include "gui/windowplacement.h"
#include "report/reportwriter.h"
#include "update/updatedialog.h"
#include "workspace/folders.h"
#include "workspace/projectpaths.h"
#include "workspace/settingsfile.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

namespace trellim {

namespace {

// Client-area geometry in pixels: step rows start at 42 and are 38 apart, so step 6 sits at 42 + 5
// * 38 = 232.
constexpr int kClientWidth = 568;
constexpr int kClientHeight = 314;
constexpr int kFirstStepTop = 42;
constexpr int kStepPitch = 38;
constexpr int kButtonLeft = 96;
constexpr int kButtonWidth = 180;
constexpr int kButtonHeight = 30;
// The project line sits below the sixth row at 42 + 6 * 38 + 4 = 274, and the problems panel
// starts 26 pixels lower, at 300.
constexpr int kProjectLineTop = kFirstStepTop + 6 * kStepPitch + 4;
constexpr int kProblemsTop = kProjectLineTop + 26;
// The list takes what the summary and status lines leave: about seven findings.
constexpr int kProblemsExpandedHeight = 240;
// The smallest open panel: its summary, status lines and a few findings.
constexpr int kProblemsMinimumHeight = 160;
constexpr int kBottomMargin = 12;
// At most this many errors are listed in a message box; the problems list has them all.
constexpr int kListedErrors = 10;

// The window's size in the settings file, beside the last project.
const QString kWindowSection = QStringLiteral("window");
const QString kWidthKey = QStringLiteral("width");
const QString kHeightKey = QStringLiteral("height");

// The folder of the open project; empty when none is (the folder is then PROJECTS itself).
QString OpenProjectFolder(const Workspace& workspace)
{
    // The paths are compared as stored strings, so only a ProjectFolder spelled exactly like
    // ProjectsFolder counts as no project.
    return workspace.ProjectFolder == workspace.ProjectsFolder ? QString() : workspace.ProjectFolder;
}

} // namespace

// Passes an empty workspace folder, which FormCreate then replaces by the executable's folder.
MainWindow::MainWindow(const QString& exeFolder, QWidget* parent) : MainWindow(exeFolder, QString(), parent) {}

// The folder chooser, the two path askers and the report opener default to the real dialogs and
// the desktop opener. The Set methods below swap them.
MainWindow::MainWindow(const QString& exeFolder, const QString& workspaceFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      folderChooser_(std::make_unique<TreeFolderChooser>()),
      edsPathAsker_(std::make_unique<EdsSaveDialogAsker>()),
      reportPathAsker_(std::make_unique<ReportSaveDialogAsker>()),
      reportOpener_([](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); })
{
    setObjectName(QStringLiteral("TFMainWindow"));
    resize(kClientWidth, kClientHeight);
    // Until a stored height is restored, the expanded panel gives a window height of 300 + 240 +
    // 12 = 552.
    expandedHeight_ = kProblemsTop + kProblemsExpandedHeight + kBottomMargin;
    setFont(DialogFont());
    // Without automatic background filling, the window colour set in the palette below would not
    // be painted.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(248, 247, 237));
    palette.setColor(QPalette::WindowText, QColor(51, 51, 51));
    palette.setColor(QPalette::ButtonText, QColor(51, 51, 51));
    setPalette(palette);

    auto* title = new QLabel(QStringLiteral("Gateway CANopen to Modbus TCP Master"), this);
    title->setObjectName(QStringLiteral("TitleLabel"));
    QFont titleFont = DialogFont(10);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setGeometry(20, 10, 400, 24);

    // The step number picks the row and the column picks the slot, so New and Open share row 1.
    // The buttons of steps 5 and 6 are kept so that ShowStepStops can relabel them.
    AddStepButton(QStringLiteral("New"), QStringLiteral("New project"), 1, 0, &MainWindow::NewProject);
    AddStepButton(QStringLiteral("open"), QStringLiteral("Open project"), 1, 1, &MainWindow::OpenProject);
    AddStepButton(QStringLiteral("btn_Prm_Gen"), QStringLiteral("General Parameter"), 2, 0,
                  &MainWindow::OpenGeneralParameters);
    AddStepButton(QStringLiteral("btn_Translate"), QStringLiteral("SDO Setting"), 3, 0, &MainWindow::OpenSdoSetting);
    AddStepButton(QStringLiteral("btn_Pdo"), QStringLiteral("PDO Setting"), 4, 0, &MainWindow::OpenPdoSetting);
    edsButton_ =
        AddStepButton(QStringLiteral("Btn_EDS"), QStringLiteral("Create EDS File"), 5, 0, &MainWindow::CreateEdsFile);
    updateButton_ =
        AddStepButton(QStringLiteral("CreateBin"), QStringLiteral("Update Device"), 6, 0, &MainWindow::UpdateDevice);
    // Hints get no geometry here: LayOutToSize places them, because their width follows the
    // window's.
    AddStepHint(QStringLiteral("CANopen node and Ethernet settings"), 2);
    AddStepHint(QStringLiteral("CANopen objects read by SDO"), 3);
    AddStepHint(QStringLiteral("Words carried by the PDOs"), 4);
    AddStepHint(QStringLiteral("Data sheet for the CANopen master"), 5);
    AddStepHint(QStringLiteral("Write the image and program over RS232"), 6);

    // The Report, About and close buttons are placed by LayOutToSize, anchored to the right edge.
    reportButton_ = new QPushButton(QStringLiteral("Report..."), this);
    reportButton_->setObjectName(QStringLiteral("ReportButton"));
    reportButton_->setToolTip(QStringLiteral("Write the project's report (PDF or HTML) for the commissioning records"));
    OnClicked(reportButton_, [this] { ReportClick(); });

    mapButton_ = new QPushButton(QStringLiteral("Map"), this);
    mapButton_->setObjectName(QStringLiteral("MapButton"));
    mapButton_->setToolTip(QStringLiteral("Show which registers of which device feed which CANopen object"));
    OnClicked(mapButton_, [this] { OpenMap(); });

    aboutButton_ = new QPushButton(QStringLiteral("About"), this);
    aboutButton_->setObjectName(QStringLiteral("about"));
    OnClicked(aboutButton_, [this] { ShowAbout(); });

    closeButton_ = new QPushButton(QStringLiteral("X"), this);
    closeButton_->setObjectName(QStringLiteral("LbButton1"));
    OnClicked(closeButton_, [this] { CloseWindow(); });

    // The line's full text lives in its tooltip; LayOutToSize sets the visible, elided text.
    projectLine_ = new QLabel(this);
    projectLine_->setObjectName(QStringLiteral("ProjectLine"));
    projectLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    compareButton_ = new QPushButton(QStringLiteral("Compare with..."), this);
    compareButton_->setObjectName(QStringLiteral("CompareButton"));
    compareButton_->setToolTip(
        QStringLiteral("List what differs between another project folder (an earlier copy) and the open project"));
    OnClicked(compareButton_, [this] { CompareWithProject(); });

    // The panel must exist before FormCreate and RestoreWindowSize run, since ShowCaption,
    // LayOutToSize and the size restore all use problems_.
    AddProblemsPanel();
    FormCreate(exeFolder, workspaceFolder);
    // This runs after FormCreate because the size is read from the settings file of the workspace
    // that FormCreate starts.
    RestoreWindowSize();

    // The dialogs are created after the workspace has started, and each is given a pointer to
    // workspace_.
    newProjectDialog_ = new NewProjectDialog(&workspace_, this);
    // A new project's pargen.xml is the general parameter dialog's OK on its defaults.
    newProjectDialog_->SetGeneralParametersWriter([this] {
        generalParameterDialog_->SetGeneralParameterDefaults();
        return generalParameterDialog_->Accept();
    });
    aboutBox_ = new AboutBox(workspace_.WorkspaceFolder, InstalledDocumentation(workspace_.ExeFolder), this);
    generalParameterDialog_ = new GeneralParameterDialog(&workspace_, this);
    sdoSettingDialog_ = new SdoSettingDialog(&workspace_, this);
    pdoSettingDialog_ = new PdoSettingDialog(&workspace_, this);
    updateDialog_ = new UpdateDialog(&workspace_, this);

    // Centring comes last, so it uses the restored size.
    CentreOnScreen(*this);
}

MainWindow::~MainWindow() = default;

// Rows are 38 pixels apart from top 42. Column 0 also gets a grey "Step N" label, and column 1
// sits 180 + 12 pixels further right. For example, step 4 in column 0 lands at top 42 + 3 * 38 =
// 156, left 96.
QPushButton* MainWindow::AddStepButton(const QString& name, const QString& caption, int step, int column,
                                       void (MainWindow::*handler)())
{
    const int top = kFirstStepTop + (step - 1) * kStepPitch;
    if (column == 0) {
        auto* label = new QLabel(QStringLiteral("Step %1").arg(step), this);
        label->setObjectName(QStringLiteral("StepLabel%1").arg(step));
        QFont bold = DialogFont();
        bold.setBold(true);
        label->setFont(bold);
        QPalette grey = label->palette();
        grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
        label->setPalette(grey);
        label->setGeometry(20, top, 70, kButtonHeight);
    }

    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setGeometry(kButtonLeft + column * (kButtonWidth + 12), top, kButtonWidth, kButtonHeight);
    // The member-function pointer is captured, so each button calls its own handler on this
    // window.
    OnClicked(button, [this, handler] { (this->*handler)(); });
    return button;
}

void MainWindow::AddStepHint(const QString& text, int step)
{
    auto* hint = new QLabel(text, this);
    hint->setObjectName(QStringLiteral("StepHint%1").arg(step));
    QPalette grey = hint->palette();
    grey.setColor(QPalette::WindowText, QColor(110, 110, 110));
    hint->setPalette(grey);
    // The step number is stored as a property so that LayOutToSize can recompute each hint's row
    // on every resize.
    hint->setProperty("step", step);
    stepHints_ << hint;
}

// Sets the title and puts the full project line text in the tooltip for LayOutToSize to elide. It
// then points the problems panel at the open project, or at none.
void MainWindow::ShowCaption(const QString& caption)
{
    setWindowTitle(caption);
    const QString text = ProjectLineText(workspace_);
    projectLine_->setToolTip(text);
    LayOutToSize();
    // While the window is hidden, as during construction, the panel gets the folder through
    // SetProjectFolderLater instead.
    if (isVisible())
        problems_->SetProjectFolder(OpenProjectFolder(workspace_));
    else
        problems_->SetProjectFolderLater(OpenProjectFolder(workspace_));
}

void MainWindow::AddProblemsPanel()
{
    problems_ = new ProblemsPanel(this);
    // Queued: the dialog runs after the list has finished with the click or key.
    connect(problems_, &ProblemsPanel::FindingActivated, this, &MainWindow::OpenFinding, Qt::QueuedConnection);
    // Each refresh relabels the EDS and Update buttons with what would stop them now.
    connect(problems_, &ProblemsPanel::Refreshed, this, &MainWindow::ShowStepStops);
    // Expanding or collapsing the panel changes the window's height limits.
    connect(problems_, &ProblemsPanel::ExpandedChanged, this, &MainWindow::FitProblemsPanel);
    FitProblemsPanel();
}

// When expanded, the height may grow freely but not below 300 + 160 + 12 = 472. When collapsed,
// the minimum and maximum heights are equal, so the window can only be resized horizontally.
void MainWindow::FitProblemsPanel()
{
    if (problems_->IsExpanded()) {
        // Raising the minimum resizes the window before the height it had is restored.
        const int restored = expandedHeight_;
        setMinimumSize(kClientWidth, kProblemsTop + kProblemsMinimumHeight + kBottomMargin);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // A remembered 552 is restored as 552, while a remembered 400 becomes the minimum, 472.
        resize(width(), std::max(restored, minimumHeight()));
    } else {
        // With a panel size hint of 40, the fixed height is max(314, 300 + 40 + 12) = 352.
        const int height = std::max(kClientHeight, kProblemsTop + problems_->sizeHint().height() + kBottomMargin);
        setMinimumSize(kClientWidth, height);
        setMaximumSize(QWIDGETSIZE_MAX, height);
        resize(width(), height);
    }
    LayOutToSize();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Resizes can arrive before AddProblemsPanel has set problems_; layout waits until it has.
    if (!problems_)
        return;
    // Only an expanded panel's height is remembered. Collapsing and expanding again therefore
    // gives back the user's height, and FormClose stores that height.
    if (problems_->IsExpanded())
        expandedHeight_ = height();
    LayOutToSize();
}

void MainWindow::LayOutToSize()
{
    const int right = width();
    // At width 568 these buttons start at 382, 464 and 534.
    reportButton_->setGeometry(right - 186, 8, 76, 24);
    aboutButton_->setGeometry(right - 104, 8, 64, 24);
    closeButton_->setGeometry(right - 34, 8, 26, 24);
    for (QLabel* hint : std::as_const(stepHints_)) {
        const int top = kFirstStepTop + (hint->property("step").toInt() - 1) * kStepPitch;
        // A hint starts at 96 + 180 + 12 = 288 and is right - 300 wide, which is 268 at width 568.
        hint->setGeometry(kButtonLeft + kButtonWidth + 12, top, right - kButtonLeft - kButtonWidth - 24, kButtonHeight);
    }
    const int compareWidth = compareButton_->sizeHint().width();
    compareButton_->setGeometry(right - 20 - compareWidth, kProjectLineTop - 1, compareWidth, 24);
    // The line is first sized to end short of Compare, so that Map can be right-aligned at that
    // end. For example, at width 568 with Compare 110 wide, the line ends at 429, so a Map 50 wide
    // is placed at 380.
    projectLine_->setGeometry(20, kProjectLineTop, right - 48 - compareWidth, 22);
    // "Map" ends the project line, before what stands right of it.
    const int mapWidth = mapButton_->sizeHint().width();
    mapButton_->setGeometry(projectLine_->geometry().right() + 1 - mapWidth, kProjectLineTop - 2, mapWidth, 26);
    // The line is then shortened to end before Map: 380 - 28 = 352 pixels wide in the example
    // above.
    projectLine_->setGeometry(20, kProjectLineTop, mapButton_->x() - 28, 22);
    // Because the full text sits in the tooltip, each layout elides it afresh, in the middle, to
    // the current width.
    projectLine_->setText(
        projectLine_->fontMetrics().elidedText(projectLine_->toolTip(), Qt::ElideMiddle, projectLine_->width()));
    // When expanded, the panel fills the space down to the bottom margin. When collapsed, it takes
    // its own size hint.
    const int panelHeight =
        problems_->IsExpanded() ? height() - kProblemsTop - kBottomMargin : problems_->sizeHint().height();
    problems_->setGeometry(20, kProblemsTop, right - 40, panelHeight);
}

void MainWindow::RestoreWindowSize()
{
    const QString settings = workspace_.SettingsPath();
    bool widthRead = false;
    bool heightRead = false;
    const int storedWidth = settingsfile::ReadValue(settings, kWindowSection, kWidthKey).toInt(&widthRead);
    const int storedHeight = settingsfile::ReadValue(settings, kWindowSection, kHeightKey).toInt(&heightRead);
    // Both values must parse as integers; otherwise the constructor's size stays.
    if (!widthRead || !heightRead)
        return;
    // A size remembered on a larger screen is cut to this one.
    QSize limit(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (const QScreen* screen = this->screen())
        limit = screen->availableSize();
    // The height is clamped between the window minimum and the screen's available height. The max
    // keeps the range valid on a screen smaller than the minimum. For example, a stored 2000 on an
    // available height of 1040 becomes 1040.
    expandedHeight_ = std::clamp(storedHeight, minimumHeight(), std::max(minimumHeight(), limit.height()));
    const int restoredWidth = std::clamp(storedWidth, kClientWidth, std::max(kClientWidth, limit.width()));
    // A collapsed panel keeps its fixed height; the expanded height is remembered for when the
    // panel is opened.
    resize(restoredWidth, problems_->IsExpanded() ? expandedHeight_ : height());
}

void MainWindow::ShowStepStops()
{
    QStringList edsStops;
    QStringList updateStops;
    // EDS stops are the findings that StepStoppedBy ties to CreateEdsFile. Update stops are every
    // error finding, plus each document status that stops an update.
    for (const Finding& finding : problems_->Model().AllFindings()) {
        if (StepStoppedBy(finding) == ProjectStep::CreateEdsFile)
            edsStops << MessageBoxText(finding);
        if (finding.Level == Severity::Error)
            updateStops << MessageBoxText(finding);
    }
    for (const DocumentStatus& status : problems_->Statuses()) {
        if (status.StopsUpdateDevice)
            updateStops << status.Document + QStringLiteral(": ") + status.Text;
    }
    // The list is taken by value, so cutting it to ten lines leaves the caller's list untouched.
    const auto show = [](QPushButton* button, const QString& caption, QStringList stops) {
        if (stops.isEmpty()) {
            button->setText(caption);
            button->setToolTip(QString());
            return;
        }
        button->setText(QStringLiteral("%1 (%2)").arg(caption, ProblemsSummary(static_cast<int>(stops.size()), 0)));
        // With 14 stops, the tooltip lists ten and then "... and 4 more".
        const qsizetype more = stops.size() - kListedErrors;
        if (more > 0) {
            stops.resize(kListedErrors);
            stops << QStringLiteral("... and %1 more").arg(more);
        }
        button->setToolTip(QStringLiteral("Would stop now:\n") + stops.join(u'\n'));
    };
    show(edsButton_, QStringLiteral("Create EDS File"), edsStops);
    show(updateButton_, QStringLiteral("Update Device"), updateStops);
}

// Blocks until the dialog closes, then asks the panel to refresh so that the findings and button
// captions follow what was saved.
void MainWindow::RunProjectDialog(QDialog& dialog)
{
    dialog.exec();
    problems_->ScheduleRefresh();
}

void MainWindow::OpenFinding(const Finding& finding)
{
    if (!RequireProjectFolder())
        return;
    // The dialog is chosen by the finding's document name; a finding in any other document opens
    // nothing.
    const QString& document = finding.Place.Document;
    QDialog* dialog = nullptr;
    std::function<void()> focus;
    if (document == GeneralParametersFileName) {
        dialog = generalParameterDialog_;
        focus = [this, finding] { generalParameterDialog_->FocusFinding(finding); };
    } else if (document == VariablesFileName) {
        dialog = sdoSettingDialog_;
        focus = [this, finding] { sdoSettingDialog_->FocusFinding(finding); };
    } else if (document == PdoFileName) {
        dialog = pdoSettingDialog_;
        focus = [this, finding] { pdoSettingDialog_->FocusFinding(finding); };
    } else {
        return;
    }
    // Once the dialog has read its document at its showing.
    QTimer::singleShot(0, dialog, focus);
    RunProjectDialog(*dialog);
}

void MainWindow::OpenMap()
{
    if (!RequireProjectFolder())
        return;
    // The window and its connections are made once and reused; later calls only show the project
    // again and raise it.
    if (!mapWindow_) {
        mapWindow_ = new MapWindow(this);
        // Queued: the dialog runs after the view has finished with the click.
        connect(mapWindow_, &MapWindow::PlaceActivated, this, &MainWindow::OpenFinding, Qt::QueuedConnection);
        connect(mapWindow_, &MapWindow::RefreshRequested, problems_, &ProblemsPanel::ScheduleRefresh);
        // The picture follows what the dialogs save, with the findings of the same check.
        connect(problems_, &ProblemsPanel::Refreshed, mapWindow_, [this] {
            const QString folder = OpenProjectFolder(workspace_);
            // A hidden map, or a workspace with no project chosen, is left as it is.
            if (mapWindow_->isVisible() && !folder.isEmpty())
                mapWindow_->ShowProject(folder, problems_->Model().AllFindings());
        });
    }
    // Here ProjectFolder is not empty, since RequireProjectFolder passed, but it may be PROJECTS
    // itself.
    mapWindow_->ShowProject(workspace_.ProjectFolder, problems_->Model().AllFindings());
    mapWindow_->show();
    mapWindow_->raise();
    mapWindow_->activateWindow();
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // A step button has the focus but, outside a dialog, ignores Enter:
    // press it as Space would.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            // animateClick shows the press and then emits clicked, so the step runs as it would
            // for a mouse click.
            button->animateClick();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::SetFolderChooser(std::unique_ptr<FolderChooser> chooser)
{
    // OpenProject and CompareWithProject use whichever chooser is set when they run.
    folderChooser_ = std::move(chooser);
}

void MainWindow::SetEdsPathAsker(std::unique_ptr<EdsPathAsker> asker)
{
    edsPathAsker_ = std::move(asker);
}

void MainWindow::FormCreate(const QString& exeFolder, const QString& workspaceFolder)
{
    // An empty executable folder falls back to the application's directory, and an empty workspace
    // folder falls back to the executable folder. StartWorkspace's result becomes the caption.
    const QString folder = QDir::cleanPath(exeFolder.isEmpty() ? QCoreApplication::applicationDirPath() : exeFolder);
    ShowCaption(
        StartWorkspace(workspace_, folder, workspaceFolder.isEmpty() ? folder : QDir::cleanPath(workspaceFolder)));
}

void MainWindow::FormClose()
{
    // Runs once: the flag is set before writing, so a later close neither writes again nor repeats
    // a failure message.
    if (settingsSaved_)
        return;
    settingsSaved_ = true;
    const QString settings = workspace_.SettingsPath();
    // The checks short-circuit, so a failed workspace save skips the size keys, and any failure
    // gives one message. The expanded height is stored rather than the current one, so a collapsed
    // panel doesn't shrink it.
    if (!SaveWorkspace(workspace_)
        || !settingsfile::WriteValue(settings, kWindowSection, kWidthKey, QString::number(width()))
        || !settingsfile::WriteValue(settings, kWindowSection, kHeightKey, QString::number(expandedHeight_)))
        Messages::Plain(QStringLiteral("Unable to write to %1").arg(settings));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Every close saves the settings, and the close is always accepted.
    FormClose();
    event->accept();
}

void MainWindow::NewProject()
{
    newProjectDialog_->SetNewProjectParentFolder(workspace_.ProjectsFolder);
    newProjectDialog_->exec();
    // Whatever the dialog's result, SetProjectCaption recomputes the caption after it closes.
    ShowCaption(SetProjectCaption(workspace_, CaptionRule::AfterNewProject));
}

void MainWindow::OpenProject()
{
    // The chooser is rooted at PROJECTS and starts at the current project; ApplyOpenedProject then
    // yields the caption shown.
    BrowseForFolder(*folderChooser_, this, QStringLiteral("Select directory of project"), workspace_.ProjectsFolder,
                    workspace_.ProjectFolder);
    ShowCaption(ApplyOpenedProject(workspace_));
}

bool MainWindow::RequireProjectFolder() const
{
    // Only an empty ProjectFolder fails. A workspace with no project chosen has ProjectFolder
    // equal to PROJECTS, which passes here and is caught by NoProjectHint.
    if (!workspace_.ProjectFolder.isEmpty())
        return true;
    Messages::Plain(QStringLiteral("Project not valid"));
    return false;
}

void MainWindow::OpenGeneralParameters()
{
    if (RequireProjectFolder())
        RunProjectDialog(*generalParameterDialog_);
}

void MainWindow::OpenSdoSetting()
{
    if (RequireProjectFolder())
        RunProjectDialog(*sdoSettingDialog_);
}

void MainWindow::OpenPdoSetting()
{
    if (RequireProjectFolder())
        RunProjectDialog(*pdoSettingDialog_);
}

void MainWindow::CreateEdsFile()
{
    if (RequireProjectFolder())
        WriteEdsFile();
}

QString MainWindow::NoProjectHint(const QStringList& documentPaths) const
{
    // Returns empty when a project is open or when every listed document exists. Otherwise the
    // text names the missing file names, such as "var.xml, pdo.xml".
    if (!OpenProjectFolder(workspace_).isEmpty())
        return {};
    QStringList missing;
    for (const QString& path : documentPaths) {
        if (NothingAt(path))
            missing << QFileInfo(path).fileName();
    }
    if (missing.isEmpty())
        return {};
    return QStringLiteral("No project is chosen, so the documents are looked for in the PROJECTS folder itself (%1), "
                          "which has no %2: create or open a project first (step 1).")
        .arg(QDir::toNativeSeparators(workspace_.ProjectsFolder), missing.join(QStringLiteral(", ")));
}

void MainWindow::WriteEdsFile()
{
    // The EDS is built from var.xml alone, so only that document is checked for.
    const QString noProject = NoProjectHint({workspace_.VariablesPath});
    if (!noProject.isEmpty()) {
        Messages::Error(noProject + QStringLiteral("\n\nNo EDS file was written."));
        return;
    }
    // What the EDS would carry is asked about before the file is chosen and
    // written; a var.xml that cannot be read stops here.
    edsWriter_.LoadEdsVariables(workspace_.VariablesPath);
    const Findings warnings = EdsVariableWarnings(edsWriter_.Variables());
    // Declining the warnings stops before a path is asked for, so nothing is written.
    if (!warnings.isEmpty()
        && !Messages::Question(QStringLiteral("The EDS file can be written, but CANopen tools may refuse or misread "
                                              "it:\n\n%1\n\nWrite it all the same?")
                                   .arg(FindingLines(warnings, kListedErrors)))) {
        return;
    }
    // A missing var.xml gets its own question only when there were no warnings to ask about.
    if (warnings.isEmpty() && NothingAt(workspace_.VariablesPath)
        && !Messages::Question(QStringLiteral("The project has no var.xml (%1): the EDS file would list no SDO "
                                              "variables.\n\nWrite it all the same?")
                                   .arg(QDir::toNativeSeparators(workspace_.VariablesPath)))) {
        return;
    }
    // The asker opens in the project folder; a cancel writes nothing.
    const auto path = edsPathAsker_->Ask(this, workspace_.ProjectFolder);
    if (!path)
        return;
    const Findings written = edsWriter_.WriteEdsFile(workspace_.VariablesPath, *path);
    // Warnings already accepted are not shown a second time; findings after a clean first check
    // are reported below.
    if (written.isEmpty() || !warnings.isEmpty()) {
        Messages::Plain(QStringLiteral("The EDS file was written to %1.").arg(QDir::toNativeSeparators(*path)));
        return;
    }
    // var.xml changed between the question and the writing.
    Messages::Warning(QStringLiteral("The EDS file %1 was written, but CANopen tools may refuse or misread it:\n\n%2")
                          .arg(QDir::toNativeSeparators(*path), FindingLines(written, kListedErrors)));
}

std::optional<Findings> MainWindow::CheckBeforeUpdate()
{
    // The panel's check is reused only when it covers this same folder and is current.
    const QString folder = workspace_.ProjectFolder;
    const bool panelChecks = problems_->ProjectFolder() == folder;
    if (panelChecks && problems_->HasCurrentCheck())
        return problems_->LastCheck();

    QProgressDialog box(QStringLiteral("Checking the project..."), QStringLiteral("Cancel"), 0, 0, this);
    box.setObjectName(QStringLiteral("CheckingProject"));
    box.setWindowTitle(QStringLiteral("Update Device"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setMinimumDuration(0);
    // Automatic reset and close are off, so wasCanceled() still tells after the loop ends whether
    // the user cancelled. The range 0 to 0 shows a busy indicator.
    box.setAutoReset(false);
    box.setAutoClose(false);
    QEventLoop loop;
    connect(&box, &QProgressDialog::canceled, &loop, &QEventLoop::quit);

    if (panelChecks) {
        // The panel's check in flight (or a new one) is waited for: its
        // result is the one the panel then shows.
        connect(problems_, &ProblemsPanel::Refreshed, &loop, [&] {
            // A refresh without a current check keeps the loop waiting, for instance when another
            // refresh is due.
            if (problems_->HasCurrentCheck())
                loop.quit();
        });
        if (!problems_->IsChecking())
            problems_->Refresh();
        box.show();
        // Refresh() may already have produced a current check; starting the loop then would wait
        // for a signal that never comes.
        if (!problems_->HasCurrentCheck())
            loop.exec();
        if (box.wasCanceled() || !problems_->HasCurrentCheck())
            return std::nullopt;
        return problems_->LastCheck();
    }

    // No project chosen: the panel shows none, the documents of the projects
    // folder are checked here.
    std::atomic_bool cancelled{false};
    Findings findings;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        std::optional<BankComparison> bank;
        findings = CheckProject(folder, cancelled, bank);
    }));
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    box.show();
    loop.exec();
    // Cancel tells CheckProject to stop through the shared flag. wait() then keeps the thread from
    // outliving the locals it captured by reference, and makes findings complete before it is
    // read.
    if (box.wasCanceled())
        cancelled = true;
    worker->wait();
    if (box.wasCanceled())
        return std::nullopt;
    return findings;
}

void MainWindow::UpdateDevice()
{
    // A failed composition or write stops here: the device is never
    // programmed with a truncated or stale image.
    if (workspace_.ProjectFolder.isEmpty()) {
        // The document paths would then name the root folder ("/bin/bank.bin").
        Messages::Error(QStringLiteral("No project folder is open: open or create a project first.\n\n"
                                       "bank.bin was not written and the device was not updated."));
        return;
    }
    // Composition of the three documents comes first. A Stop finding ends the update, with the
    // no-project hint added when documents are missing.
    const CompositionOutcome outcome =
        composer_.ComposeImage(workspace_.VariablesPath, workspace_.PdoPath, workspace_.GeneralParametersPath);
    if (outcome.Stop) {
        QString text =
            QStringLiteral("The configuration image cannot be composed: %1.").arg(MessageBoxText(*outcome.Stop));
        const QString noProject =
            NoProjectHint({workspace_.VariablesPath, workspace_.PdoPath, workspace_.GeneralParametersPath});
        if (!noProject.isEmpty())
            text += QStringLiteral("\n\n") + noProject;
        Messages::Error(text + QStringLiteral("\n\nbank.bin was not written and the device was not updated."));
        return;
    }
    // An image that composes can still carry what the checks call wrong (a
    // byte cut from 300, a shared index): the device gets none of it.
    const std::optional<Findings> check = CheckBeforeUpdate();
    if (!check)
        return;
    // Only errors block the update; warnings in the check let the write go ahead.
    const Findings errors = ErrorsOf(*check);
    if (!errors.isEmpty()) {
        Messages::Error(
            QStringLiteral("The project has %1 that the device must not get:\n\n%2\n\n"
                           "Fix them (double-click one in the problems list to open it) and press "
                           "\"Update Device\" again.\n\n"
                           "bank.bin was not written and the device was not updated.")
                .arg(ProblemsSummary(static_cast<int>(errors.size()), 0), FindingLines(errors, kListedErrors)));
        // Asks the panel to refresh, so that the list and button captions show these errors.
        problems_->ScheduleRefresh();
        return;
    }
    try {
        // The image composed above is what gets written; a failed write arrives as an Error
        // exception.
        composer_.WriteImageFile(workspace_.BankPath());
    } catch (const Error& error) {
        // The system only says "No such file or directory"; the cause a
        // user can act on is the project's missing bin folder.
        const QString binFolder = workspace_.BinFolder();
        const QString cause = FolderExists(binFolder)
                                  ? error.message()
                                  : QStringLiteral("The project has no bin folder (%1), so bank.bin cannot be written "
                                                   "there; create the folder and try again.\n\n%2")
                                        .arg(binFolder, error.message());
        Messages::Error(cause + QStringLiteral("\n\nThe device was not updated."));
        return;
    }
    // The update dialog is told the written file and the image's size before it runs.
    updateDialog_->SetWrittenImage(workspace_.BankPath(), composer_.Image().size());
    updateDialog_->exec();
}

void MainWindow::SetReportPathAsker(std::unique_ptr<ReportPathAsker> asker)
{
    reportPathAsker_ = std::move(asker);
}

void MainWindow::SetReportOpener(std::function<bool(const QString& path)> opener)
{
    reportOpener_ = std::move(opener);
}

void MainWindow::ReportClick()
{
    if (!RequireProjectFolder())
        return;
    const QString folder = workspace_.ProjectFolder;
    // Proposes <project>-report.pdf inside the project folder, for example Line3/Line3-report.pdf.
    const QString proposed = QDir(folder).filePath(QDir(folder).dirName() + QStringLiteral("-report.pdf"));
    const auto request = reportPathAsker_->Ask(this, proposed);
    if (!request)
        return;
    // The format follows the chosen path's extension; any extension other than a PDF or HTML one
    // is refused.
    const std::optional<ReportFormat> format = ReportFormatOfPath(request->Path);
    if (!format) {
        Messages::Error(QStringLiteral("The report can be written as PDF (.pdf) or HTML (.html, .htm), not as %1.")
                            .arg(request->Path));
        return;
    }
    // Letter is used for the US measurement system and A4 for every other.
    const ReportPageSize pageSize = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem
                                        ? ReportPageSize::Letter
                                        : ReportPageSize::A4;
    try {
        // A faulty project is reported too: the report lists its faults.
        if (RunReport(this, folder, request->Path, *format, pageSize) == ReportRunOutcome::Cancelled)
            return;
    } catch (const Error& error) {
        Messages::Error(error.message());
        return;
    }
    // The opener runs only when asked for and after a report was written; if it fails, the user is
    // only warned, since the file is there.
    if (request->OpenWhenWritten && !reportOpener_(request->Path))
        Messages::Warning(QStringLiteral("The report was written to %1, but no program here opens it: open the file "
                                         "from there.")
                              .arg(QDir::toNativeSeparators(request->Path)));
}

void MainWindow::CompareWithProject()
{
    // Unlike RequireProjectFolder, this refuses the PROJECTS folder itself as the open project.
    const QString project = OpenProjectFolder(workspace_);
    if (project.isEmpty()) {
        Messages::Plain(QStringLiteral("Project not valid"));
        return;
    }
    // Browsing starts at the last compared folder, or else at PROJECTS. The chooser is rooted at
    // the file-system root, so any folder can be picked.
    const QString start = compareWindow_ && !compareWindow_->OtherFolder().isEmpty() ? compareWindow_->OtherFolder()
                                                                                     : workspace_.ProjectsFolder;
    const std::optional<QString> picked =
        folderChooser_->Choose(this, QStringLiteral("Select the project to compare with"), QDir::rootPath(), start);
    if (!picked)
        return;
    const QString other = QDir::cleanPath(QDir::fromNativeSeparators(*picked));
    // The folders are compared as QFileInfo objects rather than strings, so another spelling of
    // the open project's path is still refused.
    if (QFileInfo(other) == QFileInfo(project)) {
        Messages::Plain(QStringLiteral("That is the open project: choose another project folder to compare it with."));
        return;
    }
    const ProjectPaths paths(other);
    // A folder is refused only when it has none of the three documents; any one of them is enough
    // to compare.
    if (NothingAt(paths.GeneralParameters) && NothingAt(paths.Variables) && NothingAt(paths.Pdo)) {
        Messages::Error(QStringLiteral("%1 holds no project documents (pargen.xml, var.xml, pdo.xml): choose a "
                                       "project folder to compare with.")
                            .arg(QDir::toNativeSeparators(other)));
        return;
    }
    // The window and its connections are made once; later calls compare again in the same window.
    if (!compareWindow_) {
        compareWindow_ = new CompareWindow(this);
        // Queued: the dialog runs after the tree has finished with the click or key.
        connect(compareWindow_, &CompareWindow::PlaceActivated, this, &MainWindow::OpenFinding, Qt::QueuedConnection);
        // The list follows what the dialogs save; another project open ends it.
        connect(problems_, &ProblemsPanel::Refreshed, compareWindow_, [this] {
            if (!compareWindow_->isVisible())
                return;
            if (compareWindow_->ProjectFolder() != OpenProjectFolder(workspace_))
                compareWindow_->close();
            else
                compareWindow_->Refresh();
        });
    }
    compareWindow_->Compare(other, project);
    // Only a window not yet visible is centred, so a window the user has moved stays where it is.
    if (!compareWindow_->isVisible()) {
        // Over the main window, whose project it lists.
        QRect placed(QPoint(), compareWindow_->size());
        placed.moveCenter(frameGeometry().center());
        compareWindow_->move(placed.topLeft());
    }
    compareWindow_->show();
    compareWindow_->raise();
    compareWindow_->activateWindow();
}

void MainWindow::ShowAbout()
{
    aboutBox_->exec();
}

void MainWindow::CloseWindow()
{
    // Goes through close(), so closeEvent saves the settings as it does for any other close.
    close();
}

} // namespace trellim
