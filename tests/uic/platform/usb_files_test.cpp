/*
 * Exercises the file copy, regular-file open, removal, wildcard search and USB stick detection
 * against a temporary root. The functions under test take device paths such as /opt/KT2600/a.bin,
 * while raw system calls need the real path from root.host(). The search tests call FILE_FindNext
 * in a loop with one iterator until it stops returning 0. The stick test goes from no marked
 * folder to a marked one and then builds paths from the detected folder.
 */
#include "platform/usb_files.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class Files : public ::testing::Test {
protected:
    TempRoot root;
};

TEST_F(Files, CopyMakesAnExactCopy)
{
    // As 7 and 256 share no factor, 1500 steps of i * 7 produce all 256 byte values, zero included
    // (i = 0, 256 and so on). A copy that stopped at a zero byte or altered some values would
    // show.
    std::string content;
    for (int i = 0; i < 1500; ++i)
        content += static_cast<char>(i * 7);
    root.write("/opt/KT2600/a.bin", content);
    EXPECT_EQ(FILE_Copy("/opt/KT2600/a.bin", "/opt/KT2600/b.bin"), FILE_COPY_OK);
    EXPECT_EQ(root.read("/opt/KT2600/b.bin"), content);
}

TEST_F(Files, CopyFailures)
{
    EXPECT_EQ(FILE_Copy("/opt/KT2600/none", "/opt/KT2600/b.bin"), FILE_COPY_NO_SOURCE);
    // A copy that fails for want of a source must not leave an empty destination behind.
    EXPECT_FALSE(root.exists("/opt/KT2600/b.bin"));
    root.write("/opt/KT2600/a.bin", "x");
    EXPECT_EQ(FILE_Copy("/opt/KT2600/a.bin", "/no/such/dir/b.bin"), FILE_COPY_NO_DESTINATION);
}

// A copy never goes through a link at either end, and a FIFO holds it up
// at neither.
TEST_F(Files, CopyFollowsNoLinkAndWaitsOnNoFifo)
{
    root.write("/opt/KT2600/a.bin", "board");
    root.write("/opt/elsewhere/keep", "kept");
    ASSERT_EQ(::symlink(root.host("/opt/elsewhere/keep").c_str(), root.host("/media/usbstorage/link").c_str()), 0);
    EXPECT_EQ(FILE_Copy("/opt/KT2600/a.bin", "/media/usbstorage/link"), FILE_COPY_NO_DESTINATION);
    // The unchanged text proves that the refused copy did not write through the link.
    EXPECT_EQ(root.read("/opt/elsewhere/keep"), "kept");
    EXPECT_EQ(FILE_Copy("/media/usbstorage/link", "/opt/KT2600/b.bin"), FILE_COPY_NO_SOURCE);
    EXPECT_FALSE(root.exists("/opt/KT2600/b.bin"));
    ASSERT_EQ(::mkfifo(root.host("/media/usbstorage/fifo").c_str(), 0666), 0);
    // On POSIX a blocking open of a FIFO for reading waits for a writer. None exists here, so such
    // an open would hang the test.
    EXPECT_EQ(FILE_Copy("/media/usbstorage/fifo", "/opt/KT2600/b.bin"), FILE_COPY_NO_SOURCE);
    EXPECT_EQ(FILE_OpenRegular("/media/usbstorage/fifo"), -1);
    EXPECT_EQ(FILE_OpenRegular("/media/usbstorage/link"), -1);
    // The success case returns a descriptor that the caller owns and must close.
    const int fd = FILE_OpenRegular("/opt/KT2600/a.bin");
    EXPECT_GE(fd, 0);
    ::close(fd);
}

TEST_F(Files, RemoveReportsFailure)
{
    root.write("/opt/KT2600/x", "1");
    EXPECT_EQ(FILE_Remove("/opt/KT2600/x"), 0);
    EXPECT_EQ(FILE_Remove("/opt/KT2600/x"), -1);
}

TEST_F(Files, FindNextVisitsMatchingRegularFilesOnceEach)
{
    root.write("/media/usbstorage/s/a.bin", "1");
    root.write("/media/usbstorage/s/B.BIN", "22");
    root.write("/media/usbstorage/s/.hidden.bin", "3");
    root.write("/media/usbstorage/s/c.txt", "4");
    root.mkdir("/media/usbstorage/s/dir.bin");
    ASSERT_EQ(::symlink(root.host("/media/usbstorage/s/a.bin").c_str(), root.host("/media/usbstorage/s/link.bin").c_str()), 0);

    // The iterator carries the walk's position from call to call, so the same object goes into
    // each one. A return of 0 is a match, 1 the end and -1 a bad path.
    FileSearch it;
    std::set<std::string> names;
    int rc = 0;
    // The pattern's upper-case .BIN also has to match a.bin, so case is ignored.
    while ((rc = FILE_FindNext("/media/usbstorage/s/*.BIN", &it)) == 0) {
        EXPECT_TRUE(names.insert(it.name).second) << it.name;
        if (std::string(it.name) == "B.BIN") {
            EXPECT_EQ(it.size, 2u);
        }
    }
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(names, (std::set<std::string>{"a.bin", "B.BIN"}));
}

// A name of 255 bytes (the longest a file system allows) does not fit the
// iterator: it is passed over, whichever inode it got, and the walk still ends.
TEST_F(Files, FindNextPassesOverANameTooLongForTheIterator)
{
    const std::string longest = std::string(251, 'm') + ".cbr";
    // 250 + 4 = 254 bytes, one less than the name above, and still expected to be visited.
    const std::string fits = std::string(250, 'f') + ".cbr";
    struct Case {
        const char* what;
        std::vector<std::string> files;  // in creation order, so in inode order on most file systems
        std::set<std::string> visited;
    };
    const Case cases[] = {
        {"alone", {longest}, {}},
        {"before the menu", {longest, "FRYMENU.cbr"}, {"FRYMENU.cbr"}},
        {"after the menu", {"FRYMENU.cbr", longest}, {"FRYMENU.cbr"}},
        {"between two", {"A.cbr", longest, "FRYMENU.cbr", fits}, {"A.cbr", "FRYMENU.cbr", fits}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's files, which would otherwise be visited too.
        root.remove("/media/usbstorage/s");
        for (const std::string& f : c.files)
            root.write("/media/usbstorage/s/" + f, "x");
        FileSearch it;
        std::set<std::string> names;
        int rc = 0;
        int calls = 0;
        // The limit of 10 turns an endless walk into a failure: rc would still be 0 where 1 is
        // expected.
        while (calls < 10 && (rc = FILE_FindNext("/media/usbstorage/s/*.cbr", &it)) == 0) {
            ++calls;
            EXPECT_TRUE(names.insert(it.name).second) << it.name;
        }
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(names, c.visited);
    }
}

TEST_F(Files, FindNextRejectsBadPaths)
{
    FileSearch it;
    EXPECT_EQ(FILE_FindNext("", &it), -1);
    EXPECT_EQ(FILE_FindNext("/no/such/folder/*.bin", &it), -1);
    // A folder this long must give an error, not a search of some shortened path.
    const std::string long_folder = "/" + std::string(255, 'a') + "/*.bin";
    EXPECT_EQ(FILE_FindNext(long_folder.c_str(), &it), -1);
}

TEST_F(Files, UsbDetectFindsTheMarkedStickAndBuildsPaths)
{
    // The working directory is saved here and put back at the end, so that later tests start where
    // this one did.
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    root.mkdir("/media/usbstorage/plain");
    EXPECT_EQ(USB_Detect(), 1);
    EXPECT_TRUE(USB_IsMissing());
    // The empty marker file is what makes a folder count as a stick. Its name matters, not its
    // content.
    root.write("/media/usbstorage/sda1/.usb-stick", "");
    EXPECT_EQ(USB_Detect(), 0);
    EXPECT_FALSE(USB_IsMissing());
    char path[64];
    USB_BuildPath("SIBUImg.bin", path, sizeof path);
    EXPECT_STREQ(path, "/media/usbstorage/sda1/SIBUImg.bin");
    // Twenty bytes hold 19 characters and the terminator, so the path is cut after
    // "/media/usbstorage/s".
    char small[20];
    USB_BuildPath("SIBUImg.bin", small, sizeof small);
    EXPECT_STREQ(small, "/media/usbstorage/s");
    EXPECT_EQ(::chdir(cwd), 0);
}

TEST_F(Files, UsbDetectWithoutUsbFolder)
{
    root.remove("/media/usbstorage");
    EXPECT_EQ(USB_Detect(), 1);
}

}  // namespace
