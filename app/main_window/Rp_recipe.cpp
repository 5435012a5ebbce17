// Recipes in the window: Save Recipe..., Open Recipe..., the recent recipes and Copy as
// Command. A recipe holds the settings of all files as its one rule, the files with
// settings of their own, the file list and where finished files go; it never touches
// default.gks.
#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QToolButton>

#include "Forms.h"
#include "Job_command.h"
#include "Job_window.h"
#include "Recipe.h"
#include "Rp.h"

namespace {

constexpr int RecentRecipesKept = 8;
const QString RecentRecipesKey = QStringLiteral("RecentRecipes");
// Sixteen shifted left by twenty is 16,777,216 bytes. OpenRecipe compares the file's size with
// this before reading it, so a larger file is refused without being loaded.
constexpr qint64 LargestRecipe = 16 << 20;

// Each call builds a fresh QSettings over the same organization and application names, so a list
// written through one call is read back by the next.
QSettings UserSettings() { return QSettings(QStringLiteral("Gravelkin"), QStringLiteral("replacer")); }

// Paths are kept as std::string in the local 8-bit encoding, and decodeName turns them into a
// QString for QFile and for status text.
QString Shown(const std::string& path) { return QFile::decodeName(path.c_str()); }

// Any choice other than overwrite or customize is saved as documents.
recipe_output OutputOf(const SaveFolder& folder) {
    switch (folder.choice) {
    case save_folder_choice::overwrite: return recipe_output::in_place;
    case save_folder_choice::customize: return recipe_output::folder;
    default: return recipe_output::documents;
    }
}

// The save folder a recipe's output part names; the diff, which the window has no choice
// for, keeps the folder in force.
SaveFolder FolderOf(const recipe& book, SaveFolder folder) {
    switch (book.output) {
    case recipe_output::in_place: folder.choice = save_folder_choice::overwrite; break;
    case recipe_output::documents: folder.choice = save_folder_choice::documents; break;
    case recipe_output::folder:
        folder.choice = save_folder_choice::customize;
        folder.path = book.folder;
        break;
    case recipe_output::diff: break;
    }
    return folder;
}

}  // namespace

// The recent list is rebuilt on each aboutToShow, so it shows the settings store as it stands when
// the menu opens, including entries written since the last showing.
void TReplacerForm::BuildRecipeMenu() {
    RecipeMenu = new QMenu(this);
    Menu_OpenRecipe = RecipeMenu->addAction(QStringLiteral("Open Recipe..."));
    Menu_SaveRecipe = RecipeMenu->addAction(QStringLiteral("Save Recipe..."));
    Menu_CopyAsCommand = RecipeMenu->addAction(QStringLiteral("Copy as Command"));
    RecentRecipesMenu = RecipeMenu->addMenu(QStringLiteral("Recent Recipes"));
    RecipeBtn->setMenu(RecipeMenu);
    RecipeBtn->setPopupMode(QToolButton::InstantPopup);
    connect(Menu_OpenRecipe, &QAction::triggered, this, [this] { OpenRecipeClick(); });
    connect(Menu_SaveRecipe, &QAction::triggered, this, [this] { SaveRecipeClick(); });
    connect(Menu_CopyAsCommand, &QAction::triggered, this, [this] { CopyAsCommandClick(); });
    connect(RecipeMenu, &QMenu::aboutToShow, this, [this] { ShowRecentRecipes(); });

    // The choosers return an empty string when cancelled, and every caller reads that as "no
    // choice".
    AskForRecipeToOpen = [this] {
        const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Open Recipe"), QString(),
                                                            QStringLiteral("Recipes (*.toml);;All files (*)"));
        return QFile::encodeName(chosen).toStdString();
    };
    AskForRecipeToSave = [this] {
        const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Save Recipe"), QString(),
                                                            QStringLiteral("Recipes (*.toml);;All files (*)"));
        return QFile::encodeName(chosen).toStdString();
    };
}

// The one rule is the global settings entry, or default options when there is none. Paths follow
// row order, and a path gets an own entry only when its settings differ from that rule. For
// example, three rows with one customized give three paths and one own entry.
recipe TReplacerForm::CurrentRecipe() const {
    recipe book;
    const auto& settings = JobWindow->FileSettings;
    const auto global = settings.find(global_settings_key);
    const options rule = global == settings.end() ? options{} : global->second;
    book.rules.push_back(rule);
    for (int row = 0; row < RowCount(); ++row) {
        const std::string& path = RowPath(row);
        book.paths.push_back(path);
        if (const auto own = settings.find(path); own != settings.end() && own->second != rule)
            book.own.push_back({path, own->second});
    }
    book.output = OutputOf(JobWindow->ChosenFolder);
    if (book.output == recipe_output::folder) book.folder = JobWindow->ChosenFolder.path;
    return book;
}

// The empty-first-term test comes first, so an unset job gets the Working Options hint rather than
// the encoding message.
std::optional<recipe> TReplacerForm::RecipeToKeep() {
    recipe book = CurrentRecipe();
    if (book.rules.front().terms[0].text.empty()) {
        PanelStatus->setText(QStringLiteral("Nothing to find yet: set the Working Options first."));
        return std::nullopt;
    }
    if (!recipe_texts_are_utf8(book)) {
        PanelStatus->setText(QStringLiteral("A recipe holds UTF-8 text only: a term, text or path here is not."));
        return std::nullopt;
    }
    return book;
}

bool TReplacerForm::SaveRecipe(const recipe& book, const std::string& path) {
    QFile file(Shown(path));
    const QByteArray text = QByteArray::fromStdString(recipe_text(book));
    // The write must cover the whole text and the flush must succeed. Otherwise the file's error
    // string goes to the status strip and the recipe is not remembered.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() || !file.flush()) {
        PanelStatus->setText(QStringLiteral("Recipe not saved: %1: %2").arg(Shown(path), file.errorString()));
        return false;
    }
    // Only a recipe that was fully written joins the recent list.
    RememberRecipe(path);
    PanelStatus->setText(QStringLiteral("Recipe saved to %1").arg(Shown(path)));
    return true;
}

void TReplacerForm::SaveRecipeClick() {
    const std::optional<recipe> book = RecipeToKeep();
    if (!book) return;
    const std::string path = AskForRecipeToSave();
    if (!path.empty()) SaveRecipe(*book, path);
}

void TReplacerForm::OpenRecipeClick() {
    const std::string path = AskForRecipeToOpen();
    if (!path.empty()) OpenRecipe(path);
}

// Each refusal leaves the current list and settings as they were, because every check runs before
// OpenPaths.
bool TReplacerForm::OpenRecipe(const std::string& path) {
    QFile file(Shown(path));
    const auto refuse = [&](const QString& why) {
        PanelStatus->setText(QStringLiteral("Recipe not opened: %1: %2").arg(Shown(path), why));
        return false;
    };
    if (!file.open(QIODevice::ReadOnly)) return refuse(file.errorString());
    // The size is checked after opening but before readAll, so an oversized file is never read
    // into memory.
    if (file.size() > LargestRecipe) return refuse(QStringLiteral("too large"));
    std::string error;
    const std::optional<recipe> book = read_recipe(file.readAll().toStdString(), options{}, error);
    if (!book) return refuse(QString::fromStdString(error));
    // The window applies a single rule to all files, so a recipe with zero rules or with several
    // is refused here.
    if (book->rules.size() != 1)
        return refuse(QStringLiteral("it has %1 rules; the window runs one (gravelkin --recipe runs it)")
                          .arg(book->rules.size()));

    // OpenPaths rebuilds the list, which also gives each listed path a settings entry. The loop
    // below therefore overwrites every entry in FileSettings with the rule. An own entry for a
    // path that did not end up listed finds no row and is dropped.
    OpenPaths(book->paths);
    auto& settings = JobWindow->FileSettings;
    for (auto& [listed, entry] : settings) entry = book->rules.front();
    for (const recipe::own_file& own : book->own)
        if (const auto row = settings.find(own.path); row != settings.end()) row->second = own.rule;
    // The job counts as confirmed, and Do is enabled only when at least one file was listed.
    JobWindow->GlobalConfirmed = true;
    JobWindow->ShowRecipeFolder(FolderOf(*book, JobWindow->ChosenFolder));
    DoBtn->setEnabled(FileCount > 0);
    RememberRecipe(path);
    return true;
}

// When no file has settings of its own and RuleArguments can express the rule, the command is
// built in this order: output arguments, rule arguments, "--", then the paths in row order.
// Otherwise the recipe must be saved first and the command names it with --recipe.
void TReplacerForm::CopyAsCommandClick() {
    const std::optional<recipe> book = RecipeToKeep();
    if (!book) return;
    const SaveFolder& folder = JobWindow->ChosenFolder;
    std::optional<std::vector<std::string>> args;
    if (book->own.empty()) args = RuleArguments(book->rules.front());
    if (args) {
        const std::vector<std::string> output = OutputArguments(folder);
        args->insert(args->begin(), output.begin(), output.end());
        args->push_back("--");
        args->insert(args->end(), book->paths.begin(), book->paths.end());
    } else {
        // Options cannot say this job: a recipe does, once it is saved somewhere.
        const std::string path = AskForRecipeToSave();
        if (path.empty() || !SaveRecipe(*book, path)) return;
        // The path is made absolute so the copied command works from any working folder.
        args = std::vector<std::string>{"--recipe", QFileInfo(Shown(path)).absoluteFilePath().toStdString()};
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(CommandLine(*args, folder)));
    PanelStatus->setText(QStringLiteral("The command that does this job is on the clipboard."));
}

// Recent paths are kept newest first and without duplicates. For example, remembering b in [a, b,
// c] gives [b, a, c], and a ninth new path drops the oldest one. Paths are compared as absolute
// paths, so a relative and an absolute form of one file share a single entry.
void TReplacerForm::RememberRecipe(const std::string& path) {
    const QString full = QFileInfo(Shown(path)).absoluteFilePath();
    QStringList recent = UserSettings().value(RecentRecipesKey).toStringList();
    recent.removeAll(full);
    recent.prepend(full);
    while (recent.size() > RecentRecipesKept) recent.removeLast();
    UserSettings().setValue(RecentRecipesKey, recent);
}

QStringList TReplacerForm::RecentRecipes() const { return UserSettings().value(RecentRecipesKey).toStringList(); }

// The submenu is disabled when no recipe has been remembered.
void TReplacerForm::ShowRecentRecipes() {
    RecentRecipesMenu->clear();
    const QStringList recent = RecentRecipes();
    RecentRecipesMenu->setEnabled(!recent.isEmpty());
    for (const QString& path : recent) {
        QAction* item = RecentRecipesMenu->addAction(path);
        // Each item captures its own path by value, so it still opens that file after the loop has
        // moved on.
        connect(item, &QAction::triggered, this, [this, path] { OpenRecipe(QFile::encodeName(path).toStdString()); });
    }
}
