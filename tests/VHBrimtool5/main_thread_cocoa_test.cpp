// OSXDockTile's members touch AppKit only on the main thread: on any other
// thread each raises ThreadAccessingUIException, makes no AppKit call, asks
// nothing of the host's windows or strings and returns its neutral value.
// The main thread is what the host's "IsXojoMainThread" says; a host without
// it leaves the answer to pthread_main_np.
#include <functional>
#include <optional>
#include <thread>

#include "brimtool5_fixture.h"

namespace vhtest {
namespace {

class MainThreadRule : public Brimtool5 {
 protected:
  struct MemberCall {
    const char *name;
    std::function<std::string()> call;  // the result as text
    std::string neutral;                // what it gives on a wrong thread
    std::string acting;                 // what it gives when it does its work
  };

  // Every member, with arguments that make it act: the application's badge
  // reads "5" and the window's tile shows it.
  std::vector<MemberCall> Members() {
    appkit_standin::SetApplicationBadge(u"5");
    auto native = appkit_standin::NewWindow();
    appkit_standin::SetShowsBadgeAnswer(native, 1);
    REALobject window = NewWindow(native);
    return {
        {"Label", [this] { return Take(Label()); }, "", "5"},
        {"Label =", [this] { SetLabel(host().NewString("5")); return std::string(); }, "", ""},
        {"Window form", [this, window] { return std::to_string(Shows(window)); }, "0", "1"},
        {"Window form =", [this, window] { SetShows(window, 1); return std::string(); }, "", ""},
        {"DesktopWindow form", [this, window] { return std::to_string(Shows(window, true)); },
         "0", "1"},
        {"DesktopWindow form =", [this, window] { SetShows(window, 1, true); return std::string(); },
         "", ""},
    };
  }

  static std::string RunOn(bool secondThread, const std::function<std::string()> &call) {
    if (!secondThread) return call();
    std::string result;
    std::thread thread([&] { result = call(); });
    thread.join();
    return result;
  }
};

TEST_F(MainThreadRule, OnAnyOtherThreadEveryMemberRaisesAndTouchesNothing) {
  enum class Entry { kAbsent, kTruthful, kSaysMain, kSaysOther };
  struct Case {
    const char *name;
    Entry entry;
    std::optional<bool> pthreadMainNp;  // none: the truth
    bool secondThread;
    bool raises;
  } cases[] = {
      {"no host entry, second thread", Entry::kAbsent, std::nullopt, true, true},
      {"no host entry, main thread", Entry::kAbsent, std::nullopt, false, false},
      {"no host entry, pthread_main_np says no", Entry::kAbsent, false, false, true},
      {"host entry, second thread", Entry::kTruthful, std::nullopt, true, true},
      {"host entry, main thread", Entry::kTruthful, std::nullopt, false, false},
      {"host says not main, pthread_main_np says main", Entry::kSaysOther, true, false, true},
      {"host says main on a second thread", Entry::kSaysMain, false, true, false},
  };
  for (const Case &c : cases) {
    if (&c != &cases[0]) {  // the last case's are the fixture's to account for
      host().ReleaseTestObjects();
      EXPECT_EQ(host().AccountingErrors(), Strings());
    }
    host().Reset();
    appkit_standin::Reset();
    host().SetCFStringMaker([](const std::string &bytes) -> const void * {
      return appkit_standin::NewStringFromUTF8(bytes);
    });
    if (c.entry != Entry::kAbsent) host().Know(standin::kIsXojoMainThread);
    if (c.entry == Entry::kSaysMain) host().SetMainThreadAnswer(true);
    if (c.entry == Entry::kSaysOther) host().SetMainThreadAnswer(false);
    appkit_standin::SetMainThreadAnswer(c.pthreadMainNp);
    for (const MemberCall &m : Members()) {
      SCOPED_TRACE(std::string(c.name) + ": " + m.name);
      StartQuietly();
      const int queries = appkit_standin::MainThreadQueries();
      std::string result = RunOn(c.secondThread, m.call);
      std::vector<std::string> raised = host().TakeRaised();
      if (c.raises) {
        EXPECT_EQ(result, m.neutral);
        EXPECT_EQ(raised, Strings{"ThreadAccessingUIException"});
        EXPECT_EQ(AppKitCalls(), Strings());
        // Nothing but the question and the exception reached the host.
        for (const std::string &line : host().Calls()) {
          EXPECT_TRUE(line.rfind("IsXojoMainThread()", 0) == 0 ||
                      line.find("ThreadAccessingUIException") != std::string::npos)
              << line;
        }
      } else {
        EXPECT_EQ(result, m.acting);
        EXPECT_EQ(raised, Strings());
        EXPECT_NE(AppKitCalls(), Strings());
      }
      // The host's answer, when it gives one, is final.
      EXPECT_EQ(appkit_standin::MainThreadQueries() > queries, c.entry == Entry::kAbsent);
    }
  }
}

// The host's entry is asked at the first call after each start, whatever it
// answers, and not again until the next start.
TEST_F(MainThreadRule, TheHostEntryIsAskedOncePerStart) {
  for (bool offered : {true, false}) {
    SCOPED_TRACE(offered ? "offered" : "not offered");
    if (offered) host().Know(standin::kIsXojoMainThread);
    else host().Forget(standin::kIsXojoMainThread);
    StartQuietly();
    Take(Label());
    Take(Label());
    EXPECT_EQ(Count(host().Log(), "ask IsXojoMainThread"), 1);
    EXPECT_EQ(Count(host().Log(), "IsXojoMainThread() -> true"), offered ? 2 : 0);
    Start();
    host().ClearLog();
    Take(Label());
    EXPECT_EQ(Count(host().Log(), "ask IsXojoMainThread"), 1);
  }
}

}  // namespace
}  // namespace vhtest
