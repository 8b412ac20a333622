#include "platform/win32/win32_dialogs.hpp"

#include "platform/win32/win32_text.hpp"
#include "tests/support/scratch_folder.hpp"

#include <gtest/gtest.h>

#include <dlgs.h>

#include <cwchar>
#include <vector>

namespace dz::platform {
namespace {

TEST(FileDialogTest, RecordAsksForOneExistingFolderAndNoDefaultExtension) {
    FileDialogRecord dialog;
    HWND owner = reinterpret_cast<HWND>(0x1234);
    buildFileDialog(dialog, {u".ELF file", u"ELF File|*.elf|All files (*.*)|*.*", {}}, owner);
    const OPENFILENAMEW& record = dialog.record;
    EXPECT_EQ(record.lStructSize, 136u);
    EXPECT_EQ(record.hwndOwner, owner);
    EXPECT_STREQ(record.lpstrTitle, L".ELF file");
    const wchar_t pairs[] = L"ELF File\0*.elf\0All files (*.*)\0*.*\0";
    EXPECT_EQ(std::wmemcmp(record.lpstrFilter, pairs, sizeof pairs / sizeof pairs[0]), 0);
    EXPECT_EQ(record.nFilterIndex, 1u);
    EXPECT_EQ(record.nMaxFile, 32767u);
    ASSERT_NE(record.lpstrFile, nullptr);
    EXPECT_EQ(record.lpstrFile[0], L'\0');
    ASSERT_NE(record.lpstrInitialDir, nullptr);
    EXPECT_EQ(record.lpstrInitialDir[0], L'\0');
    EXPECT_EQ(record.lpstrDefExt, nullptr);
    EXPECT_EQ(record.Flags,
              DWORD{OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY});
    buildFileDialog(dialog, {u".ELF file", u"ELF File|*.elf", u"C:\\work"}, owner);
    EXPECT_STREQ(dialog.record.lpstrInitialDir, L"C:\\work");
}

// What the user types into the real dialog whose title is dialogTitle; a
// timer types it, once the dialog shows, and presses Open, after taking the
// folder the dialog shows.
Text typedName;
Text dialogTitle;
Text shownFolder;

BOOL CALLBACK typeIntoDialog(HWND window, LPARAM) {
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    if (IsWindowVisible(window) && fromWide(title) == dialogTitle) {
        std::vector<wchar_t> folder(pathCapacity, L'\0');
        SendMessageW(window, CDM_GETFOLDERPATH, folder.size(),
                     reinterpret_cast<LPARAM>(folder.data()));
        shownFolder = fromWide(folder.data());
        SetDlgItemTextW(window, cmb13, wideChars(typedName));
        PostMessageW(window, WM_COMMAND, IDOK, 0);
        return FALSE;
    }
    return TRUE;
}

void CALLBACK answerDialog(HWND, UINT, UINT_PTR timer, DWORD) {
    if (!EnumThreadWindows(GetCurrentThreadId(), typeIntoDialog, 0)) {
        KillTimer(nullptr, timer);
    }
}

Text openWithTyped(const Text& name, const FileDialogRequest& request = {
                                         u".ELF file", u"ELF File|*.elf|All files (*.*)|*.*", {}}) {
    typedName = name;
    dialogTitle = request.title;
    shownFolder.clear();
    SetTimer(nullptr, 0, 20, answerDialog);
    return askOpenPath(request);
}

// The system's dialog itself: a path that the dialog cannot hold counts as a
// cancel, whatever its length, and never ends the program.
TEST(FileDialogTest, TheRealDialogTakesAPathAndCancelsOneTooLongForIt) {
    test::ScratchFolder folder;
    Text shortPath = folder.text(u"short.elf");
    EXPECT_EQ(openWithTyped(shortPath), shortPath);
    Text longPath = folder.text(fromUtf8(std::string(120, 'a') + "\\" + std::string(120, 'b')) +
                                u"\\notes.elf");
    ASSERT_GE(longPath.size(), 260u);
    EXPECT_EQ(openWithTyped(longPath), u"");
}

// Asked for again after a refused file, the dialog says why in its title and
// opens in the refused file's folder: a name typed alone is taken there.
TEST(FileDialogTest, TheRealDialogOpensInTheFolderAskedForUnderItsTitle) {
    test::ScratchFolder folder;
    Text inside = folder.text(u"");
    while (!inside.empty() && (inside.back() == u'\\' || inside.back() == u'/')) {
        inside.pop_back();
    }
    FileDialogRequest request{u"Cannot take notes.elf: not an ELF file - choose the .ELF file",
                              u"ELF File|*.elf|All files (*.*)|*.*", inside};
    EXPECT_EQ(openWithTyped(u"other.elf", request), folder.text(u"other.elf"));
    EXPECT_EQ(shownFolder, inside);
}

} // namespace
} // namespace dz::platform
