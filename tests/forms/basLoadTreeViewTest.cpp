#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/forms/TreeFixture.h"
#include "ui/basLoadTreeView.h"
#include "ui/controls/Form.h"

namespace fs = std::filesystem;

namespace {

class LoadTree : public TreeFixture {
 protected:
  Form form{"frmTest"};
  TreeView tree{form, "tvDir"};
  AddedKeys added{tree};
  void SetUp() override { tree.PathSeparator(u"/"); }
};

}  // namespace

TEST(TreeStart, TheRootOnPosixAndDriveCOnWindows) {
#ifdef _WIN32
  EXPECT_EQ(TreeStartDirectory(), u"c:\\");
#else
  EXPECT_EQ(TreeStartDirectory(), u"/");
#endif
}

TEST_F(LoadTree, KeysFollowTheDepthFirstOrderFromTwo) {
  MakeFile("a/b/c.txt");
  for (const Text& start : {RootText(), RootText() + u"/"}) {
    LoadTreeView(tree, start, 10000);
    EXPECT_EQ(Shape(tree), (std::vector<std::string>{"a/", "a/b/", "a/b/c.txt"}));
    EXPECT_EQ(added.keys, (std::vector<std::string>{"2/", "3/", "4/"}));
    EXPECT_EQ(ToUtf8(tree.Item(u"2/").GetText()), "a");
    EXPECT_EQ(ToUtf8(tree.Item(u"3/").GetText()), "b");
    EXPECT_EQ(ToUtf8(tree.Item(u"4/").FullPath()), "a/b/c.txt");
  }
  EXPECT_EQ(gNodeCounter, 4);
  EXPECT_EQ(gTreeDepth, 1);
}

TEST_F(LoadTree, EveryEntryIsANodeAndOnlyDirectoriesHaveChildren) {
  MakeFile("a/f1.txt");
  MakeFile("a/b/deep.txt");
  MakeDir("a/empty2");
  MakeDir("empty");
  MakeFile("z.txt");
  MakeFile(".hidden");
  MakeFile("with space/x");
  LoadTreeView(tree, RootText());

  EXPECT_EQ(Sorted(Shape(tree)),
            Sorted({"a/", "a/f1.txt", "a/b/", "a/b/deep.txt", "a/empty2", "empty", "z.txt",
                    ".hidden", "with space/", "with space/x"}));
  // Keys are handed out in the order of adding, and that order is the tree's own: each node is
  // followed at once by everything below it.
  std::vector<std::string> expected;
  for (size_t i = 0; i < added.keys.size(); ++i) expected.push_back(std::to_string(i + 2) + "/");
  EXPECT_EQ(added.keys, expected);
  EXPECT_EQ(Keys(tree.Roots()), added.keys);
  // Within one directory the nodes come in the order the directory lists its entries.
  std::vector<std::string> listed, shown;
  for (const auto& e : fs::directory_iterator(Root() / "a"))
    listed.push_back(e.path().filename().string());
  Node* a = Find(tree.Roots(), "a");
  ASSERT_NE(a, nullptr);
  for (Node* c : a->Children()) shown.push_back(ToUtf8(c->GetText()));
  EXPECT_EQ(shown, listed);
}

TEST_F(LoadTree, NamesAreShownWhole) {
  const std::string longName(255, 'x');
  for (const std::string& name :
       {longName, std::string("yy"), std::string("z"), std::string("\xc3\xa9t\xc3\xa9.txt")})
    MakeFile(name);
  LoadTreeView(tree, RootText());
  EXPECT_EQ(Sorted(Shape(tree)), Sorted({longName, "yy", "z", "\xc3\xa9t\xc3\xa9.txt"}));
}

TEST_F(LoadTree, ADirectoryAtTheDepthLimitIsShownButNotListed) {
  MakeFile("a/b/c.txt");
  struct Case {
    Integer limit;
    std::vector<std::string> shape;
  };
  for (const Case& c :
       {Case{1, {"a"}}, Case{2, {"a/", "a/b"}}, Case{3, {"a/", "a/b/", "a/b/c.txt"}}}) {
    LoadTreeView(tree, RootText(), c.limit);
    EXPECT_EQ(Shape(tree), c.shape) << "limit " << c.limit;
    EXPECT_EQ(gMaxTreeDepth, c.limit);
    EXPECT_EQ(gTreeDepth, 1);
  }
}

TEST_F(LoadTree, SymbolicLinksAreEntriesButNeverDescended) {
#ifdef _WIN32
  GTEST_SKIP() << "links need rights that a Windows user seldom has";
#endif
  MakeFile("a/b.txt");
  fs::create_directory_symlink(Root() / "a", Root() / "linkdir");
  fs::create_directory_symlink(Root(), Root() / "a" / "loop");
  fs::create_symlink(Root() / "a" / "b.txt", Root() / "linkfile");
  fs::create_symlink(Root() / "nowhere", Root() / "dangling");
  LoadTreeView(tree, RootText());
  EXPECT_EQ(Sorted(Shape(tree)),
            Sorted({"a/", "a/b.txt", "a/loop", "linkdir", "linkfile", "dangling"}));
}

TEST_F(LoadTree, AStartThatCannotBeListedGivesAnEmptyTree) {
  MakeFile("a/b.txt");
  std::ofstream(dir.path() / "file") << "x";
  for (const char* start : {"missing", "file"}) {
    LoadTreeView(tree, RootText());
    ASSERT_EQ(tree.Count(), 2u);
    LoadTreeView(tree, FromUtf8((dir.path() / start).string()));
    EXPECT_EQ(tree.Count(), 0u) << start;
    EXPECT_TRUE(tree.Roots().empty());
  }
}

TEST_F(LoadTree, ASecondFillReplacesTheFirst) {
  MakeFile("a/b.txt");
  MakeFile("c.txt");
  LoadTreeView(tree, RootText());
  std::vector<std::string> first = Shape(tree);
  tree.Select(tree.Item(u"2/"));
  LoadTreeView(tree, RootText());
  EXPECT_EQ(Shape(tree), first);
  EXPECT_EQ(tree.Count(), 3u);
  EXPECT_EQ(added.keys, (std::vector<std::string>{"2/", "3/", "4/"}));
  EXPECT_FALSE(tree.HasSelection());
}

TEST_F(LoadTree, ANodeThatCannotBeAddedIsSkippedWithEverythingBelowIt) {
  MakeFile("a/b/c.txt");
  tree.Add(u"3/", u"taken");
  gNodeCounter = 1;
  gTreeDepth = 1;
  gMaxTreeDepth = 10000;
  gKeySuffix.assign(1, u'/');
  AddDirectoryNodes(tree, RootText() + u"/", u"*.*", std::nullopt);
  // "b" would have been 3/; c.txt below it is never listed.
  EXPECT_EQ(Shape(tree), (std::vector<std::string>{"taken", "a"}));
  EXPECT_EQ(gNodeCounter, 3);
  EXPECT_EQ(gTreeDepth, 1);
}

TEST_F(LoadTree, EntriesGoUnderTheGivenParentWithTheGivenPattern) {
  MakeFile("a.txt");
  MakeFile("b.log");
  MakeFile("sub.log/c.log");
  MakeFile("sub.log/d.txt");
  tree.Add(u"top", u"top");
  gNodeCounter = 1;
  gTreeDepth = 1;
  gMaxTreeDepth = 10000;
  // The pattern holds for the first level only; below it every entry is listed.
  AddDirectoryNodes(tree, RootText() + u"/", u"*.log", Text(u"top"));
  EXPECT_EQ(Sorted(Shape(tree)), Sorted({"top/", "top/b.log", "top/sub.log/", "top/sub.log/c.log",
                                         "top/sub.log/d.txt"}));
}

#ifndef _WIN32
TEST_F(LoadTree, ADirectoryThatCannotBeListedKeepsItsNode) {
  if (geteuid() == 0) GTEST_SKIP() << "root lists every directory";
  MakeFile("a/locked/inside.txt");
  MakeFile("a/ok.txt");
  fs::permissions(Root() / "a" / "locked", fs::perms::none);
  LoadTreeView(tree, RootText());
  fs::permissions(Root() / "a" / "locked", fs::perms::owner_all);
  EXPECT_EQ(Sorted(Shape(tree)), Sorted({"a/", "a/locked", "a/ok.txt"}));
}

// A chain of directories deeper than the system's longest path: each one is listed as long as
// its own path fits, and the first that cannot be listed is still a node, without children.
TEST_F(LoadTree, ADirectoryBeyondTheLongestPathKeepsItsNode) {
  const std::string name(255, 'd');
  MakeDir("");
  int fd = open(Root().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  const int levels = 20;
  for (int i = 0; i < levels; ++i) {
    ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
    int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  close(fd);
  LoadTreeView(tree, RootText());

  // The directory at depth i is listed while its path, ending in "/", fits in PATH_MAX.
  const size_t rootLength = ToUtf8(RootText()).size() + 1;
  int listable = 0;
  while (rootLength + (listable + 1) * (name.size() + 1) < PATH_MAX) ++listable;
  const size_t expectedNodes = static_cast<size_t>(listable) + 1;
  ASSERT_LT(expectedNodes, static_cast<size_t>(levels));
  EXPECT_EQ(tree.Count(), expectedNodes);
  const Node* deepest = tree.Roots().at(0);
  while (!deepest->Children().empty()) deepest = deepest->Children().at(0);
  EXPECT_EQ(ToUtf8(deepest->GetText()), name);
  EXPECT_EQ(ToUtf8(deepest->Key()), std::to_string(expectedNodes + 1) + "/");
  // A chain this deep cannot be removed by its full paths: remove it level by level.
  std::vector<int> fds{open(Root().c_str(), O_RDONLY | O_DIRECTORY)};
  for (int i = 0; i + 1 < levels; ++i)
    fds.push_back(openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
  for (size_t i = fds.size(); i-- > 0;) {
    EXPECT_EQ(unlinkat(fds[i], name.c_str(), AT_REMOVEDIR), 0);
    close(fds[i]);
  }
}
#endif
