#include "platform/win32/win32_dialogs.hpp"

#include <gtest/gtest.h>

#include <cwchar>

namespace dz::platform {
namespace {

TEST(FileDialogTest, RecordAsksForOneExistingFolderAndNoDefaultExtension) {
    FileDialogRecord dialog;
    HWND owner = reinterpret_cast<HWND>(0x1234);
    buildFileDialog(dialog, {u".ELF file", u"ELF File|*.elf|All files (*.*)|*.*"}, owner);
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
}

} // namespace
} // namespace dz::platform
