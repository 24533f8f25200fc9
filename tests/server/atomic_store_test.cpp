// Uploads replace documents whole: a failed write keeps the old copy, and concurrent uploads of
// one name leave exactly one of them.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <thread>
#include <vector>

#include "harness/scratch_server.h"
#include "server/document_store.h"
#include "soap_test_client.h"

namespace tavrel {
namespace {

using testing::SoapCaller;
namespace fs = std::filesystem;

// Lowers the largest file size this process may write, so the server's next big write fails
// with EFBIG like on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // By default, going past RLIMIT_FSIZE sends SIGXFSZ, which ends the whole test process;
    // ignoring it makes the write fail with EFBIG instead.
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    // Only the soft limit is lowered and the hard limit is left as it was, so the destructor can
    // raise the soft limit back without privileges.
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  // Restores the saved limits and signal handler when the scope ends, so the later reads and
  // checks run without the cap.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
  }

 private:
  // Holds both the soft and hard values read in the constructor; the destructor writes them back
  // unchanged.
  rlimit saved_{};
  void (*previous_handler_)(int) = nullptr;
};

// Seeds memo.rtf with type 100, then tries to replace it with a 48 KiB type-200 upload while
// writes are capped at 32 KiB, so the server's write stops partway through.
TEST(AtomicStoreTest, FailedUploadLeavesTheOldDocument) {
  ScratchServer server;
  SoapCaller caller(server);
  const std::string old_text = "<Document><D>old</D></Document>";
  ASSERT_EQ(caller.SaveFile("/", "memo.rtf", 100, old_text).answer, "OK");

  {
    // The limit applies to the whole process, so it also covers the server threads that
    // ScratchServer runs in this process.
    const FileSizeLimit limit(32 * 1024);
    const auto reply = caller.SaveFile("/", "memo.rtf", 200, std::string(48 * 1024, 'n'));
    EXPECT_EQ(reply.status, 500);
    // The fault names the document and ends with the system's message for EFBIG.
    EXPECT_EQ(reply.fault, "Could not store \"memo.rtf\": File too large");
  }

  EXPECT_EQ(caller.GetContent("/", "memo.rtf").answer, old_text);
  // The type is still 100, not 200, so the failed upload changed neither the content nor the
  // recorded type.
  EXPECT_EQ(caller.GetFiles("/").answer,
            "<files><file name=\"memo.rtf\" type=\"100\" access=\"7\"/></files>");
  // Nothing half-written stays behind in the hidden metadata folder.
  std::vector<std::string> leftovers;
  // Only the "types" folder may remain in .tavrel, so any temporary the failed upload wrote there
  // must have been removed.
  for (const auto& entry : fs::directory_iterator(server.store() / ".tavrel")) {
    leftovers.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(leftovers, std::vector<std::string>{"types"});
}

// Five writers each upload 256 KiB of one repeated letter three times, while a reader checks that
// it never sees a mix of two uploads.
TEST(AtomicStoreTest, ConcurrentUploadsOfOneNameLeaveOneWholeDocument) {
  ScratchServer server;
  constexpr int kWriters = 5;
  constexpr int kRounds = 3;
  constexpr std::size_t kSize = 256 * 1024;
  // Writers 0 to 4 get types 100, 200, 300, 400 and 100; the letter of the winning text identifies
  // the writer, so the expected type can be worked out from the text alone.
  auto type_of_writer = [](int writer) { return 100 * (1 + writer % 4); };
  {
    SoapCaller seed(server);
    // The seed is 'A' with type 100, the same as writer 0, so the reader never finds the name
    // missing and the final check also holds if no writer wins.
    ASSERT_EQ(seed.SaveFile("/", "shared.doc", 100, std::string(kSize, 'A')).answer, "OK");
  }

  // One list per writer plus one for the reader at index kWriters; each thread appends only to its
  // own list, so they need no lock.
  std::vector<std::string> failures[kWriters + 1];
  std::vector<std::thread> threads;
  threads.reserve(kWriters);
  for (int writer = 0; writer < kWriters; ++writer) {
    // writer is captured by value because the loop variable changes before the thread runs.
    threads.emplace_back([&, writer] {
      SoapCaller caller(server);
      const std::string text(kSize, static_cast<char>('A' + writer));
      for (int round = 0; round < kRounds; ++round) {
        const auto reply = caller.SaveFile("/", "shared.doc", type_of_writer(writer), text);
        if (reply.answer != "OK") failures[writer].push_back(reply.fault);
      }
    });
  }
  // A reader meanwhile sees whole documents only.
  threads.emplace_back([&] {
    SoapCaller caller(server);
    for (int i = 0; i < kWriters * kRounds; ++i) {
      const std::string text = caller.GetContent("/", "shared.doc").answer;
      // A read counts as torn when its size is wrong or any byte differs from the first one; a
      // short or empty reply fails on the size check before text[0] is compared.
      if (text.size() != kSize || text.find_first_not_of(text[0]) != std::string::npos) {
        failures[kWriters].push_back("torn read of " + std::to_string(text.size()) + " bytes");
      }
    }
  });
  for (std::thread& thread : threads) thread.join();
  // An empty list passes; a non-empty one prints the collected fault texts.
  for (const auto& list : failures) EXPECT_EQ(list, std::vector<std::string>{});

  SoapCaller caller(server);
  const std::string final_text = caller.GetContent("/", "shared.doc").answer;
  ASSERT_EQ(final_text.size(), kSize);
  // Maps the letter back to a writer, e.g. 'C' gives 2, and type_of_writer(2) is 300.
  const int writer = final_text[0] - 'A';
  EXPECT_EQ(final_text.find_first_not_of(final_text[0]), std::string::npos);
  // The type recorded is that of the upload whose text won.
  EXPECT_EQ(caller.GetFiles("/").answer, "<files><file name=\"shared.doc\" type=\"" +
                                             std::to_string(type_of_writer(writer)) +
                                             "\" access=\"7\"/></files>");
}

// Leftover temporaries in .tavrel folders at any depth are removed, while look-alike names are
// kept.
TEST(AtomicStoreTest, StaleUploadTemporariesAreRemovedOnRequest) {
  ScratchServer server;
  SoapCaller caller(server);
  ASSERT_EQ(caller.CreateFolder("/", "sub").answer, "OK");
  // This document's name looks like a temporary, and its type entry ends up in
  // sub/.tavrel/types/upload-keep12; both must survive the cleanup.
  ASSERT_EQ(caller.SaveFile("/sub", "upload-keep12", 100, "a document").answer, "OK");
  const fs::path top = server.store() / ".tavrel", sub = server.store() / "sub" / ".tavrel";
  // The top-level .tavrel may not exist yet; create_directories does nothing if it does.
  fs::create_directories(top);
  for (const fs::path& leftover :
       {top / "upload-Ab3dE9", sub / "upload-zzzzzz", sub / "type-Q1w2E3"}) {
    std::ofstream(leftover) << "half an upload";
  }
  // Like the three leftovers above, this starts with "upload-", but its suffix is seven characters
  // long rather than six, and the expected result keeps it.
  std::ofstream(sub / "upload-notmine") << "not one of ours";

  // Returns how many files it removed: the three leftovers written above.
  EXPECT_EQ(DocumentStore(server.store()).RemoveStaleUploads(), 3u);

  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(server.store())) {
    if (entry.is_regular_file()) left.push_back(fs::relative(entry.path(), server.store()));
  }
  // Sorted because the order of a directory listing is not specified.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"sub/.tavrel/types/upload-keep12",
                                            "sub/.tavrel/upload-notmine", "sub/upload-keep12"}));
}

}  // namespace
}  // namespace tavrel
