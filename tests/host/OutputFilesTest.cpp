/*
 * Tests the helpers that write output files and prepare render folders, against a fake sink that
 * runs out of space and against the real file system. WriteFileAtomically is expected to leave no
 * partial file, keep an existing file on failure, and report "cannot write PATH: " plus the
 * system's reason. PrepareRenderFolder and EarlierRenderFiles must recognise an earlier render's
 * files and remove only those. FrameFileName must pad frame numbers so they sort in order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "QorfxProcess.h"
#include "media/OutputFiles.h"

namespace host {
namespace {
namespace fs = std::filesystem;

// A disk that fills up after `room` bytes, like a small partition: writes stop part-way.
class SmallDisk : public FileSink {
 public:
  // room is one capacity shared by every file in the sink, not a per-file limit.
  explicit SmallDisk(size_t room) : room_(room) {}
  bool Write(const std::string& path, const uint8_t* data, size_t size, std::string& reason) override {
    // Cannot underflow, since used_ only grows by kept, which is at most room_ - used_. With room
    // 100 and 60 used, a 60-byte write keeps 40 and fails.
    const size_t kept = std::min(size, room_ - used_);
    // The truncated bytes are still stored under path, so the code under test must remove them
    // itself; the size checks in the tests show that it does.
    files_[path].assign(data, data + kept);
    used_ += kept;
    if (kept < size) reason = "No space left on device";
    return kept == size;
  }
  bool Rename(const std::string& from, const std::string& to, std::string& reason) override {
    if (!files_.count(from)) {
      reason = "No such file or directory";
      return false;
    }
    // Renaming onto an existing name replaces it; used_ is left alone because the bytes only move.
    files_[to] = files_[from];
    files_.erase(from);
    return true;
  }
  void Remove(const std::string& path) override {
    // Frees the bytes so later writes regain room.
    if (files_.count(path)) used_ -= files_[path].size();
    files_.erase(path);
  }
  std::map<std::string, std::vector<uint8_t>> files_;

 private:
  size_t room_;
  size_t used_ = 0;
};

TEST(OutputFiles, AFullDiskLeavesNoFileAndNamesTheReason) {
  SmallDisk disk(100);
  std::string error;
  // After this write 60 of the 100 bytes are used.
  ASSERT_TRUE(WriteFileAtomically(disk, "out/a.png", std::vector<uint8_t>(60, 1), error));
  EXPECT_FALSE(WriteFileAtomically(disk, "out/b.png", std::vector<uint8_t>(60, 2), error));
  EXPECT_EQ(error, "cannot write out/b.png: No space left on device");
  // The first file is whole, the second absent under both names.
  ASSERT_EQ(disk.files_.size(), 1u);
  EXPECT_EQ(disk.files_["out/a.png"].size(), 60u);

  // Replacing a file that exists: on failure the old one stays as it was.
  EXPECT_FALSE(WriteFileAtomically(disk, "out/a.png", std::vector<uint8_t>(80, 3), error));
  ASSERT_EQ(disk.files_.size(), 1u);
  EXPECT_EQ(disk.files_["out/a.png"], std::vector<uint8_t>(60, 1));
  EXPECT_EQ(TemporaryPathFor("out/a.png"), "out/.qorfx-partial-a.png");
}

TEST(OutputFiles, RealWritesReportTheSystemsReason) {
  std::string error;
  // The parent folder does not exist, so the open fails and its reason is passed on.
  EXPECT_FALSE(WriteFileAtomically(RealFiles(), "/nonexistent-dir/qorfx/a.png", {1, 2, 3}, error));
  EXPECT_EQ(error, "cannot write /nonexistent-dir/qorfx/a.png: No such file or directory");
  if (fs::exists("/dev/full")) {
    // /dev/full takes the open and fails the write, as a full disk does.
    std::string reason;
    std::vector<uint8_t> bytes(1 << 16, 7);
    EXPECT_FALSE(RealFiles().Write("/dev/full", bytes.data(), bytes.size(), reason));
    EXPECT_EQ(reason, "No space left on device");
  }
}

TEST(OutputFiles, AnEarlierRenderIsRecognisedAndOnlyItsFilesRemoved) {
  const std::string folder = hosttest::FreshFolder("earlier");
  const std::string outside = hosttest::FreshFolder("earlier_outside");
  // Prepared on an empty folder with replacing off, this succeeds and leaves the record file that
  // the later lists show as ".qorfx-render".
  const Status made = PrepareRenderFolder(RealFiles(), folder, {"frame_0000.png", "take.mp4"}, false);
  ASSERT_TRUE(made.Ok()) << made.message;
  for (const char* name : {"frame_0000.png", "take.mp4", "frame_12345.png", "contact_sheet.png",
                           ".qorfx-partial-frame_0001.png", "frame_0001.png.bak", "frame_x.png", "notes.txt"})
    std::ofstream(folder + "/" + name) << "x";
  std::ofstream(outside + "/victim.txt") << "x";
  // A record that names things outside the folder is not followed.
  std::ofstream(folder + "/" + kManifestName, std::ios::app)
      << "../" << fs::path(outside).filename().string() << "/victim.txt\n/etc/passwd\n..\n";

  // The result is sorted and includes the record itself, while frame_0001.png.bak, frame_x.png and
  // notes.txt are not counted.
  EXPECT_EQ(EarlierRenderFiles(folder),
            (std::vector<std::string>{".qorfx-partial-frame_0001.png", ".qorfx-render", "contact_sheet.png",
                                      "frame_0000.png", "frame_12345.png", "take.mp4"}));
  // With replacing off, any earlier file makes this a refusal.
  const Status refused = PrepareRenderFolder(RealFiles(), folder, {"frame_0000.png"}, false);
  EXPECT_EQ(refused.kind, StatusKind::kEarlierOutput) << refused.message;
  // It names a file people can see, not the hidden record.
  EXPECT_NE(refused.message.find("6 file(s) of an earlier render (contact_sheet.png, ...)"), std::string::npos)
      << refused.message;
  EXPECT_TRUE(fs::exists(folder + "/take.mp4")) << "a refusal removes nothing";

  const Status replaced = PrepareRenderFolder(RealFiles(), folder, {"frame_0000.png"}, true);
  ASSERT_TRUE(replaced.Ok()) << replaced.message;
  // Only the record and the files not recognised remain, and the file outside the folder survives.
  EXPECT_EQ(hosttest::FilesIn(folder),
            (std::vector<std::string>{".qorfx-render", "frame_0001.png.bak", "frame_x.png", "notes.txt"}));
  EXPECT_TRUE(fs::exists(outside + "/victim.txt"));
}

TEST(OutputFiles, FrameNamesSortInOrderForAnyLength) {
  EXPECT_EQ(FrameFileName(7, 180), "frame_0007.png");
  // 10000 frames end at index 9999, so four digits suffice; 10001 frames reach 10000 and need
  // five.
  EXPECT_EQ(FrameFileName(9999, 10000), "frame_9999.png");
  EXPECT_EQ(FrameFileName(7, 10001), "frame_00007.png");
  EXPECT_EQ(FrameFileName(123456, 200000), "frame_123456.png");
  // A count of 0 falls back to four digits.
  EXPECT_EQ(FrameFileName(12, 0), "frame_0012.png") << "unknown length";
}

}  // namespace
}  // namespace host
