#include "QtRichEdit.h"

#include <QByteArrayView>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtGui/private/qtextdocument_p.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <new>

using NewKolParse::CharFormat;

static_assert(QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0),
              "the loading path builds the private piece table of Qt 6.4's QTextDocument: "
              "check it against this Qt version before allowing it");

namespace {

// ---- Qt's piece table --------------------------------------------------------------------
// A QTextDocument holds its characters in one buffer and two red-black trees stored in arrays:
// the fragments (pieces of the buffer in one format, a line break being a fragment of its own)
// and the blocks (lines, each ending with a break). A node keeps, per size field, its own size
// and the total of its left subtree, so positions are found by walking down from the root.
// Inserting through QTextCursor walks and rebalances both trees for every piece; the loading
// path writes the finished arrays instead. The members involved are private: an explicit
// template instantiation may name private members, which gives pointers to them.

template <class Tag, typename Tag::Type Member> struct PrivateMember {
    friend typename Tag::Type Get(Tag) { return Member; }
};

#define KOL_PRIVATE_MEMBER(Name, MemberType, Member)                                                     \
    struct Name {                                                                                        \
        using Type = MemberType;                                                                         \
        friend Type Get(Name);                                                                           \
    };                                                                                                   \
    template struct PrivateMember<Name, Member>

using FragmentNode = QTextFragmentData;
using BlockNode = QTextBlockData;
using FragmentTree = QFragmentMapData<FragmentNode>;
using BlockTree = QFragmentMapData<BlockNode>;

KOL_PRIVATE_MEMBER(TextBuffer, QString QTextDocumentPrivate::*, &QTextDocumentPrivate::text);
KOL_PRIVATE_MEMBER(UndoRecording, bool QTextDocumentPrivate::*, &QTextDocumentPrivate::undoEnabled);
KOL_PRIVATE_MEMBER(ChangeFrom, int QTextDocumentPrivate::*, &QTextDocumentPrivate::docChangeFrom);
KOL_PRIVATE_MEMBER(ChangeOldLength, int QTextDocumentPrivate::*, &QTextDocumentPrivate::docChangeOldLength);
KOL_PRIVATE_MEMBER(ChangeLength, int QTextDocumentPrivate::*, &QTextDocumentPrivate::docChangeLength);
KOL_PRIVATE_MEMBER(FragmentTreeOf, FragmentTree QFragmentMap<FragmentNode>::*, &QFragmentMap<FragmentNode>::data);
KOL_PRIVATE_MEMBER(BlockTreeOf, BlockTree QFragmentMap<BlockNode>::*, &QFragmentMap<BlockNode>::data);

#undef KOL_PRIVATE_MEMBER

FragmentTree& FragmentsOf(QTextDocumentPrivate& d) { return d.fragmentMap().*Get(FragmentTreeOf{}); }
BlockTree& BlocksOf(QTextDocumentPrivate& d) { return d.blockMap().*Get(BlockTreeOf{}); }
const FragmentTree& FragmentsOf(const QTextDocumentPrivate& d) { return d.fragmentMap().*Get(FragmentTreeOf{}); }
const BlockTree& BlocksOf(const QTextDocumentPrivate& d) { return d.blockMap().*Get(BlockTreeOf{}); }

constexpr quint32 Red = 0, Black = 1; // QFragmentMapData's colours

// What QTextCursor::insertText takes for a line break: LF, CR (a CR LF is one break), and the
// paragraph and frame separators.
bool IsLineBreak(char16_t c)
{
    return c <= u'\r' ? (c == u'\n' || c == u'\r') : (c == 0x2029 || c == 0xFDD0 || c == 0xFDD1);
}

// The nodes of one tree in document order from index 1; index 0 is the tree's header. The
// array is allocated with malloc and realloc, as Qt's own are, so that a document can take it.
template <class Node> class NodeArray {
public:
    NodeArray() = default;
    NodeArray(const NodeArray&) = delete;
    NodeArray& operator=(const NodeArray&) = delete;
    ~NodeArray() { std::free(Nodes); }

    /// Room for nodes 1 to `count`.
    void Reserve(std::size_t count)
    {
        if (count < Capacity) return;
        const std::size_t capacity = std::max({count + 1, Capacity * 2, std::size_t(64)});
        if (capacity > UINT_MAX) throw std::bad_alloc();
        void* grown = std::realloc(static_cast<void*>(Nodes), capacity * sizeof(Node));
        if (!grown) throw std::bad_alloc();
        Nodes = static_cast<Node*>(grown);
        Capacity = capacity;
    }
    Node& Add()
    {
        assert(Count + 1 < Capacity && "nodes are reserved before they are added");
        Node& node = Nodes[++Count];
        node = Node{};
        return node;
    }
    Node& Last() { return Nodes[Count]; }
    /// Gives the array to a tree, which frees it.
    Node* Release()
    {
        Node* nodes = Nodes;
        Nodes = nullptr;
        Count = Capacity = 0;
        return nodes;
    }

    Node* Nodes = nullptr;
    std::size_t Count = 0;    // nodes in use, from index 1
    std::size_t Capacity = 0; // slots, the header's included
};

// Links nodes 1..count, already in document order, into a balanced binary tree and colours it
// as a valid red-black tree; `leftSizes(node, first)` sets the left-subtree sizes of `node`,
// whose subtree begins with node `first`. Returns the root.
//
// Each subtree's root is the middle of its range, so every level but the deepest is full:
// black above the deepest level and red on it gives every path the same number of black nodes,
// and no red node has a child.
template <class Node, class LeftSizes> quint32 LinkBalanced(Node* nodes, quint32 count, LeftSizes leftSizes)
{
    if (count == 0) return 0;
    int deepest = 0;
    while ((quint64(2) << deepest) <= count) ++deepest;
    struct Range {
        quint32 First, Last, Parent;
        int Depth;
    };
    Range stack[72]; // holds at most one range per level besides the one taken
    int top = 0;
    stack[top++] = {1, count, 0, 0};
    quint32 root = 0;
    auto middle = [](quint32 first, quint32 last) { return first + (last - first) / 2; };
    while (top > 0) {
        const Range r = stack[--top];
        const quint32 mid = middle(r.First, r.Last);
        Node& node = nodes[mid];
        leftSizes(mid, r.First);
        node.parent = r.Parent;
        node.left = mid > r.First ? middle(r.First, mid - 1) : 0;
        node.right = mid < r.Last ? middle(mid + 1, r.Last) : 0;
        node.color = r.Depth == deepest && deepest > 0 ? Red : Black;
        if (r.Parent == 0) root = mid;
        assert(top + 2 <= int(sizeof stack / sizeof stack[0]) && "the range stack is deep enough for 2^32 nodes");
        if (mid > r.First) stack[top++] = {r.First, mid - 1, mid, r.Depth + 1};
        if (mid < r.Last) stack[top++] = {mid + 1, r.Last, mid, r.Depth + 1};
    }
    return root;
}

// Makes `tree` use `nodes` (count nodes linked under `root`, capacity slots) and frees its own.
template <class Node> void HandOver(QFragmentMapData<Node>& tree, NodeArray<Node>& nodes, quint32 root)
{
    const quint32 tag = tree.head->tag;
    const auto count = quint32(nodes.Count), capacity = quint32(nodes.Capacity);
    std::free(static_cast<void*>(tree.fragments));
    tree.fragments = nodes.Release();
    tree.head->root = root;
    tree.head->tag = tag;
    tree.head->freelist = count + 1;
    tree.head->node_count = count;
    tree.head->allocated = capacity;
    if (count + 1 < capacity) tree.fragments[count + 1].right = 0; // the free slots start empty
}

// UTF-8 to UTF-16 at `into`, every character as given: a byte-order mark stays a character
// (QString::fromUtf8 drops a leading one). Returns the end of what was written.
QChar* DecodeUtf8(std::string_view utf8, QChar* into)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.appendToBuffer(into, QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

QString DecodeUtf8(std::string_view utf8)
{
    QString text(qsizetype(utf8.size()), Qt::Uninitialized); // never more code units than bytes
    text.truncate(DecodeUtf8(utf8, text.data()) - text.constData());
    return text;
}

struct QuietScope {
    explicit QuietScope(int& count) : Count(count) { ++Count; }
    ~QuietScope() { --Count; }
    int& Count;
};

} // namespace

// ---- Text gathered while redrawing is suspended ------------------------------------------
// The appended text already cut as Qt's piece table wants it: the buffer with each line break
// turned into the paragraph separator, one fragment per run of one format within a line and
// one per line break, one block per line. Fragments hold the index of their format in
// `Formats` until they go to a document. Everything is allocated while text is appended, so
// that handing the pieces over cannot fail.
class QtRichEdit::Gathering {
public:
    void Append(std::string_view utf8, const CharFormat& format);
    /// Links the gathered nodes into the trees a document takes: the slow part of installing,
    /// which touches no document and may run on another thread. Appending ends here.
    void Link();
    /// Installs the pieces as the whole text of `doc`, if `doc` is empty and has no history the
    /// installation would invalidate; returns false, and leaves everything as it was, if not.
    bool InstallInto(QTextDocument& doc);
    /// Inserts the pieces at `cursor` the ordinary way.
    void InsertAt(QTextCursor& cursor);
    /// The number of lines gathered so far.
    std::size_t LineCount() const { return Blocks.Count + 1; }

private:
    int SlotOf(const CharFormat& format);
    void AddText(quint32 position, quint32 length, int slot);
    void AddBreak(quint32 position, int slot);

    QString Text;
    NodeArray<FragmentNode> Fragments;
    NodeArray<BlockNode> Blocks;
    std::vector<CharFormat> Formats;
    quint32 BlockStart = 0; // where the line being gathered begins
    bool OpenText = false;  // the last fragment is text, which more text of its format extends
    bool Linked = false;    // Link has run: the nodes form trees under these roots
    quint32 FragmentRoot = 0, BlockRoot = 0;
};

int QtRichEdit::Gathering::SlotOf(const CharFormat& format)
{
    const auto found = std::find(Formats.begin(), Formats.end(), format);
    if (found != Formats.end()) return int(found - Formats.begin());
    Formats.push_back(format);
    return int(Formats.size() - 1);
}

void QtRichEdit::Gathering::AddText(quint32 position, quint32 length, int slot)
{
    if (OpenText && Fragments.Last().format == slot) {
        Fragments.Last().size_array[0] += length;
        return;
    }
    FragmentNode& f = Fragments.Add();
    f.size_array[0] = length;
    f.stringPosition = int(position);
    f.format = slot;
    OpenText = true;
}

void QtRichEdit::Gathering::AddBreak(quint32 position, int slot)
{
    FragmentNode& f = Fragments.Add();
    f.size_array[0] = 1;
    f.stringPosition = int(position);
    f.format = slot;
    OpenText = false;
    BlockNode& b = Blocks.Add();
    b.size_array[0] = position + 1 - BlockStart;
    b.size_array[1] = b.size_array[2] = 1; // one block, one laid-out line, as a new block has
    b.size_left_array[0] = BlockStart;     // kept here until the tree is linked
    BlockStart = position + 1;
}

void QtRichEdit::Gathering::Append(std::string_view utf8, const CharFormat& format)
{
    const int slot = SlotOf(format);
    const qsizetype old = Text.size();
    // UTF-16 takes no more code units than UTF-8 takes bytes; one more for the final break.
    const qsizetype most = old + qsizetype(utf8.size()) + 1;
    if (most > INT_MAX) throw std::bad_alloc(); // positions are int
    if (Text.capacity() < most) Text.reserve(std::max(most, 2 * Text.capacity()));
    Fragments.Reserve(Fragments.Count + 2 * utf8.size() + 1);
    Blocks.Reserve(Blocks.Count + utf8.size() + 1);

    // From here on nothing allocates.
    Text.resize(old + qsizetype(utf8.size()));
    QChar* const chars = Text.data();
    const qsizetype end = DecodeUtf8(utf8, chars + old) - chars;
    qsizetype to = old;   // characters move left once a CR LF has become one break
    qsizetype line = old; // start of the text not yet in a fragment
    for (qsizetype from = old; from < end; ++from) {
        const char16_t c = chars[from].unicode();
        if (!IsLineBreak(c)) {
            if (to != from) chars[to] = chars[from];
            ++to;
            continue;
        }
        if (c == u'\r' && from + 1 < end && chars[from + 1] == u'\n') ++from;
        if (to > line) AddText(quint32(line), quint32(to - line), slot);
        chars[to] = QChar::ParagraphSeparator;
        AddBreak(quint32(to), slot);
        line = ++to;
    }
    if (to > line) AddText(quint32(line), quint32(to - line), slot);
    Text.resize(to);
}

// The document's own last line break closes the text, as it closes every QTextDocument: the
// final break here stands for it. Fragments keep the slot of their format and blocks take
// their format when installed, so linking needs nothing of the document.
void QtRichEdit::Gathering::Link()
{
    if (Linked) return;
    const auto length = quint32(Text.size());
    Text.append(QChar::ParagraphSeparator); // reserved by Append
    AddBreak(length, -1);

    FragmentNode* const f = Fragments.Nodes;
    FragmentRoot = LinkBalanced(f, quint32(Fragments.Count), [f](quint32 node, quint32 first) {
        // The buffer is in document order, so a fragment's buffer position is its position.
        f[node].size_left_array[0] = quint32(f[node].stringPosition - f[first].stringPosition);
    });
    BlockNode* const b = Blocks.Nodes;
    BlockRoot = LinkBalanced(b, quint32(Blocks.Count), [b](quint32 node, quint32 first) {
        // Blocks keep their start in size_left_array[0] until linked; `first` is linked later.
        b[node].size_left_array[0] -= b[first].size_left_array[0];
        b[node].size_left_array[1] = b[node].size_left_array[2] = node - first;
        b[node].layout = nullptr;
        b[node].userData = nullptr;
        b[node].userState = -1;
        b[node].hidden = 0;
    });
    Linked = true;
}

bool QtRichEdit::Gathering::InstallInto(QTextDocument& doc)
{
    QTextDocumentPrivate& d = *QTextDocumentPrivate::get(&doc);
    FragmentTree& fragments = FragmentsOf(d);
    BlockTree& blocks = BlocksOf(d);
    // An empty document is one line break in one block. Its buffer must hold nothing else and
    // no undo step may point into it, as the buffer is replaced.
    if (d.length() != 1 || fragments.head->node_count != 1 || blocks.head->node_count != 1 || d.buffer().size() != 1 ||
        doc.availableUndoSteps() != 0 || doc.availableRedoSteps() != 0 || d.isInEditBlock() || d.inContentsChange)
        return false;

    Link();
    std::vector<int> formatIndex;
    for (const CharFormat& f : Formats) formatIndex.push_back(d.formatCollection()->indexForFormat(ToQt(f)));

    // The final break keeps the format of the document's own, and every line takes the format
    // of the document's only block.
    const FragmentNode& lastBreak = *fragments.fragment(fragments.root());
    const BlockNode& onlyBlock = *blocks.fragment(blocks.root());
    const int endFormat = lastBreak.format, blockFormat = onlyBlock.format, revision = onlyBlock.revision;
    for (std::size_t i = 1; i < Fragments.Count; ++i)
        Fragments.Nodes[i].format = formatIndex[std::size_t(Fragments.Nodes[i].format)];
    Fragments.Last().format = endFormat;
    for (std::size_t i = 1; i <= Blocks.Count; ++i) {
        Blocks.Nodes[i].format = blockFormat;
        Blocks.Nodes[i].revision = revision;
    }
    const auto length = quint32(Text.size() - 1);

    // One edit, reported at its end as `length` characters inserted at 0, which the layout
    // and the widget take as they take the insertion of a whole text.
    d.beginEditBlock();
    blocks.fragment(blocks.root())->free(); // its layout goes with it
    HandOver(fragments, Fragments, FragmentRoot);
    HandOver(blocks, Blocks, BlockRoot);
    d.*Get(TextBuffer{}) = std::move(Text);
    d.*Get(ChangeFrom{}) = 0;
    d.*Get(ChangeOldLength{}) = 0;
    d.*Get(ChangeLength{}) = int(length);
    d.endEditBlock();
    return true;
}

void QtRichEdit::Gathering::InsertAt(QTextCursor& cursor)
{
    std::vector<QTextCharFormat> formats;
    for (const CharFormat& f : Formats) formats.push_back(ToQt(f));
    // Once linked, the last fragment stands for the document's own final break.
    const std::size_t count = Linked ? Fragments.Count - 1 : Fragments.Count;
    for (std::size_t i = 1; i <= count; ++i) {
        const FragmentNode& f = Fragments.Nodes[i];
        cursor.insertText(QString::fromRawData(Text.constData() + f.stringPosition, qsizetype(f.size_array[0])),
                          formats[std::size_t(f.format)]);
    }
}

// ---- The adapter's own changes -----------------------------------------------------------

// One edit block in which the adapter changes the document: no undo step is recorded, and the
// document's report of the change is not taken for the user's.
class QtRichEdit::QuietEdit {
public:
    explicit QuietEdit(const QtRichEdit& editor)
        : Scope(editor.Quiet), Doc(*QTextDocumentPrivate::get(editor.Document())), WasRecording(Doc.*Get(UndoRecording{}))
    {
        Doc.beginEditBlock();
        Doc.*Get(UndoRecording{}) = false;
    }
    ~QuietEdit()
    {
        // Recording is back on when the block ends: with it off the document would mark itself
        // modified and compact its buffer, which the recorded steps point into.
        Doc.*Get(UndoRecording{}) = WasRecording;
        Doc.endEditBlock();
    }
    QuietEdit(const QuietEdit&) = delete;
    QuietEdit& operator=(const QuietEdit&) = delete;

private:
    QuietScope Scope;
    QTextDocumentPrivate& Doc;
    const bool WasRecording;
};

// Hands the gathered text to the document before the user's input reaches the widget.
class QtRichEdit::InputWatch : public QObject {
public:
    explicit InputWatch(const QtRichEdit& editor) : Editor(editor) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::Drop: Editor.Flush(); break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QtRichEdit& Editor;
};

// ---- The editor operations ---------------------------------------------------------------

QtRichEdit::QtRichEdit(QWidget* parent) : Edit(new QPlainTextEdit(parent)), Watch(std::make_unique<InputWatch>(*this))
{
    Edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    Edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QTextDocument* doc = Edit->document();
    Connections.push_back(QObject::connect(doc, &QTextDocument::contentsChange, Edit,
                                           [this](int, int removed, int added) { OnContentsChange(removed, added); }));
    Connections.push_back(QObject::connect(doc, &QTextDocument::contentsChanged, Edit, [this] { OnContentsChanged(); }));
}

QtRichEdit::~QtRichEdit()
{
    Batch.reset();
    Held.reset();
    ChangeHandler = {};
    for (const QMetaObject::Connection& c : Connections) QObject::disconnect(c);
    Gathered.reset();
    delete Edit.data();
}

QTextDocument* QtRichEdit::Document() const { return Edit->document(); }

std::int32_t QtRichEdit::TextLength() const { return Document()->characterCount() - 1; }

// A format-only change reports as many characters removed as added, and so may typing over a
// selection of the same length: the adapter's own changes are told apart by Quiet instead.
void QtRichEdit::OnContentsChange(int charsRemoved, int charsAdded)
{
    if (Quiet == 0 && (charsRemoved != 0 || charsAdded != 0)) TextChanged = true;
}

// The change is handed on once the document has finished it, so the handler may edit again.
// The handler moves the selection over the line it restyles; the view stays where it was.
void QtRichEdit::OnContentsChanged()
{
    if (Quiet != 0 || !TextChanged) return;
    TextChanged = false;
    QScrollBar* h = Edit->horizontalScrollBar();
    QScrollBar* v = Edit->verticalScrollBar();
    const int across = h->value(), down = v->value();
    NotifyChange();
    h->setValue(across);
    v->setValue(down);
    Edit->ensureCursorVisible();
}

void QtRichEdit::PrepareGathered(const std::function<void()>& pump)
{
    if (!Gathered || Linking.valid()) return;
    Gathering* gathered = Gathered.get();
    // Link touches only the gathered nodes, which nothing else uses until it is done: every
    // operation that would hand them over waits for it first (Flush).
    Linking = std::async(std::launch::async, [gathered] { gathered->Link(); }).share();
    while (Linking.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) pump();
    Linking.get();
    Linking = {};
}

QTextCursor QtRichEdit::Current() const { return Held ? *Held : Edit->textCursor(); }

void QtRichEdit::Place(const QTextCursor& c)
{
    if (Edit->isEnabled()) Edit->setTextCursor(c);
    else if (Held) *Held = c;
    else Held = std::make_unique<QTextCursor>(c);
}

void QtRichEdit::Settle() const
{
    Batch.reset();
    if (!Held) return;
    const std::unique_ptr<QTextCursor> held = std::move(Held);
    Edit->setTextCursor(*held);
}

void QtRichEdit::Flush() const
{
    if (!Gathered) return;
    Settle();
    if (Linking.valid()) Linking.wait();
    const std::unique_ptr<Gathering> gathered = std::move(Gathered);
    Edit->removeEventFilter(Watch.get());
    Edit->viewport()->removeEventFilter(Watch.get());
    QTextDocument* doc = Document();
    // A viewport that narrows lays every line of the document out again: when a long text
    // arrives, the vertical scroll bar it needs is shown before the text is there.
    QScrollBar* bar = Edit->verticalScrollBar();
    const bool holdBar = Edit->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && !bar->isVisible() &&
                         gathered->LineCount() > std::size_t(Edit->viewport()->height() / 4 + 1);
    if (holdBar) Edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    {
        QuietScope quiet(Quiet);
        if (!gathered->InstallInto(*doc)) {
            QuietEdit edit(*this);
            QTextCursor end(doc);
            end.movePosition(QTextCursor::End);
            gathered->InsertAt(end);
        }
    }
    if (holdBar) Edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QTextCursor caret = Edit->textCursor();
    caret.setPosition(doc->characterCount() - 1);
    caret.setCharFormat(ToQt(Pending));
    Edit->setTextCursor(caret);
}

QTextCursor QtRichEdit::CaretAtEnd() const
{
    QTextCursor c = Edit->textCursor();
    const int end = Document()->characterCount() - 1;
    // A move forgets the format set for the insertion point; setPosition to where the cursor
    // is keeps it (movePosition(End) at the end would not).
    if (c.hasSelection() || c.position() != end) c.setPosition(end);
    return c;
}

void QtRichEdit::ClearText()
{
    Settle();
    const bool hadText = Gathered || TextLength() > 0;
    Gathered.reset();
    Edit->removeEventFilter(Watch.get());
    Edit->viewport()->removeEventFilter(Watch.get());
    {
        QuietScope quiet(Quiet);
        Edit->clear(); // also empties the undo history
        QTextCursor c = Edit->textCursor();
        c.setCharFormat(QTextCharFormat()); // clear() keeps the old insertion format
        Edit->setTextCursor(c);
    }
    if (hadText) NotifyChange();
}

void QtRichEdit::AppendText(std::string_view text)
{
    if (text.empty()) return;
    Settle();
    if (NoRepaint > 0) {
        if (!Gathered) {
            Pending = FromQt(CaretAtEnd().charFormat());
            Gathered = std::make_unique<Gathering>();
            Edit->installEventFilter(Watch.get());
            Edit->viewport()->installEventFilter(Watch.get());
        }
        Gathered->Append(text, Pending);
    } else {
        QTextCursor c = CaretAtEnd();
        {
            QuietEdit edit(*this);
            c.insertText(DecodeUtf8(text));
        }
        Edit->setTextCursor(c);
    }
    NotifyChange();
}

void QtRichEdit::SuspendRedraw()
{
    if (NoRepaint++ == 0) Edit->setUpdatesEnabled(false);
}

void QtRichEdit::ResumeRedraw()
{
    assert(NoRepaint > 0 && "ResumeRedraw without SuspendRedraw");
    if (NoRepaint == 0 || --NoRepaint > 0) return;
    Flush();
    Edit->setUpdatesEnabled(true);
    Edit->update();
    Edit->viewport()->update();
}

void QtRichEdit::SetEditorEnabled(bool enabled)
{
    if (enabled) Settle();
    Edit->setEnabled(enabled);
}

void QtRichEdit::FocusEditor() { Edit->setFocus(Qt::OtherFocusReason); }

void QtRichEdit::MergeIntoSelection(const QTextCharFormat& change)
{
    QTextCursor c = Current();
    if (!c.hasSelection()) {
        c.mergeCharFormat(change); // becomes the insertion point's format
        Place(c);
        return;
    }
    if (!Edit->isEnabled()) {
        if (!Batch) Batch = std::make_unique<QuietEdit>(*this);
        c.mergeCharFormat(change);
        return;
    }
    QuietEdit edit(*this);
    c.mergeCharFormat(change);
}

// While text is gathered the caret is at its end with nothing selected: the insertion point.
void QtRichEdit::SetSelBold(bool on)
{
    if (Gathered) {
        Pending.Bold = on;
        return;
    }
    QTextCharFormat f;
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    MergeIntoSelection(f);
}

void QtRichEdit::SetSelItalic(bool on)
{
    if (Gathered) {
        Pending.Italic = on;
        return;
    }
    QTextCharFormat f;
    f.setFontItalic(on);
    MergeIntoSelection(f);
}

void QtRichEdit::SetSelUnderline(bool on)
{
    if (Gathered) {
        Pending.Underline = on;
        return;
    }
    QTextCharFormat f;
    f.setFontUnderline(on);
    MergeIntoSelection(f);
}

void QtRichEdit::SetSelColour(NewKolParse::Colour colour)
{
    if (Gathered) {
        Pending.Colour = colour;
        return;
    }
    QTextCharFormat f;
    f.setForeground(ToQt(CharFormat{false, false, false, colour}).foreground());
    MergeIntoSelection(f);
}

std::int32_t QtRichEdit::GetSelectionStart() const
{
    Flush();
    return Current().selectionStart();
}

// Placing the caret forgets the format set for the insertion point, even where the caret
// already is: a new cursor has none and takes the format of the text around it.
void QtRichEdit::SetSelectionStart(std::int32_t position)
{
    Flush();
    QTextCursor c(Document());
    c.setPosition(std::clamp(position, 0, TextLength()));
    Place(c);
}

std::int32_t QtRichEdit::GetSelectionLength() const
{
    Flush();
    const QTextCursor c = Current();
    return c.selectionEnd() - c.selectionStart();
}

void QtRichEdit::SetSelectionLength(std::int32_t length)
{
    Flush();
    const int start = Current().selectionStart();
    QTextCursor c(Document());
    c.setPosition(start);
    c.setPosition(start + std::clamp(length, 0, TextLength() - start), QTextCursor::KeepAnchor);
    Place(c);
}

std::int32_t QtRichEdit::LineFromPosition(std::int32_t position) const
{
    Flush();
    return Document()->findBlock(std::clamp(position, 0, TextLength())).blockNumber();
}

std::int32_t QtRichEdit::LineStartPosition(std::int32_t line) const
{
    Flush();
    if (line < 0) return -1;
    const QTextBlock block = Document()->findBlockByNumber(line);
    return block.isValid() ? block.position() : -1;
}

std::int32_t QtRichEdit::LineLengthAt(std::int32_t position) const
{
    Flush();
    return Document()->findBlock(std::clamp(position, 0, TextLength())).length() - 1;
}

std::string QtRichEdit::LineText(std::int32_t line) const
{
    Flush();
    if (line < 0) return {};
    const QTextBlock block = Document()->findBlockByNumber(line);
    return block.isValid() ? block.text().toStdString() : std::string();
}

// ---- Inspection --------------------------------------------------------------------------

std::string QtRichEdit::Text() const
{
    Flush();
    QString text;
    text.reserve(Document()->characterCount());
    for (QTextBlock block = Document()->begin(); block.isValid(); block = block.next()) {
        if (block.position() > 0) text += u'\n';
        text += block.text();
    }
    return text.toStdString();
}

std::vector<CharFormat> QtRichEdit::Formats() const
{
    Flush();
    std::vector<CharFormat> formats;
    formats.reserve(std::size_t(TextLength()));
    for (QTextBlock block = Document()->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment piece = it.fragment();
            formats.insert(formats.end(), std::size_t(piece.length()), FromQt(piece.charFormat()));
        }
        // A block's own format is that of the line break before it.
        const QTextBlock next = block.next();
        if (next.isValid()) formats.push_back(FromQt(next.charFormat()));
    }
    return formats;
}

CharFormat QtRichEdit::InsertionFormat() const
{
    Settle();
    return Gathered ? Pending : FromQt(CaretAtEnd().charFormat());
}

QTextCharFormat QtRichEdit::ToQt(const CharFormat& format)
{
    QTextCharFormat f;
    f.setFontWeight(format.Bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(format.Italic);
    f.setFontUnderline(format.Underline);
    f.setForeground(QColor(int(format.Colour & 0xFF), int(format.Colour >> 8 & 0xFF), int(format.Colour >> 16 & 0xFF)));
    return f;
}

CharFormat QtRichEdit::FromQt(const QTextCharFormat& format)
{
    CharFormat f;
    f.Bold = format.fontWeight() >= QFont::Bold;
    f.Italic = format.fontItalic();
    f.Underline = format.fontUnderline();
    if (format.hasProperty(QTextFormat::ForegroundBrush)) {
        const QColor c = format.foreground().color();
        f.Colour = NewKolParse::Colour(c.red()) | NewKolParse::Colour(c.green()) << 8 | NewKolParse::Colour(c.blue()) << 16;
    }
    return f;
}

// ---- Checking a piece table --------------------------------------------------------------

namespace {

template <class Node> struct TreeChecker {
    static constexpr int Fields = Node::size_array_max;
    const QFragmentMapData<Node>& Tree;
    std::string Fault;
    quint32 Seen = 0;

    struct Subtree {
        quint64 Size[Fields] = {};
        int BlackHeight = 0;
    };

    Subtree Check(quint32 node, quint32 parent, int depth)
    {
        Subtree s;
        if (node == 0 || !Fault.empty()) return s;
        if (depth > 96 || node >= Tree.head->allocated) {
            Fault = "node " + std::to_string(node) + " lies outside the tree";
            return s;
        }
        ++Seen;
        const Node& n = *Tree.fragment(node);
        if (n.parent != parent) Fault = "node " + std::to_string(node) + " names the wrong parent";
        if (n.color == Red && ((n.left && Tree.fragment(n.left)->color == Red) || (n.right && Tree.fragment(n.right)->color == Red)))
            Fault = "red node " + std::to_string(node) + " has a red child";
        const Subtree left = Check(n.left, node, depth + 1);
        const Subtree right = Check(n.right, node, depth + 1);
        if (!Fault.empty()) return s;
        if (left.BlackHeight != right.BlackHeight) Fault = "unequal black heights under node " + std::to_string(node);
        for (int k = 0; k < Fields; ++k) {
            if (n.size_left_array[k] != left.Size[k])
                Fault = "node " + std::to_string(node) + " has a wrong left size in field " + std::to_string(k);
            s.Size[k] = left.Size[k] + n.size_array[k] + right.Size[k];
        }
        s.BlackHeight = left.BlackHeight + (n.color == Black ? 1 : 0);
        return s;
    }

    Subtree CheckAll()
    {
        const quint32 root = Tree.head->root;
        if (root && Tree.fragment(root)->color != Black) Fault = "the root is red";
        const Subtree s = Check(root, 0, 0);
        if (Fault.empty() && Seen != Tree.head->node_count) Fault = "the node count is wrong";
        if (Fault.empty() && Tree.head->freelist > Tree.head->allocated) Fault = "the free list lies outside the array";
        return s;
    }
};

} // namespace

std::string CheckPieceTable(const QTextDocument& document)
{
    const QTextDocumentPrivate& d = *QTextDocumentPrivate::get(&document);
    TreeChecker<FragmentNode> fragments{FragmentsOf(d), {}};
    TreeChecker<BlockNode> blocks{BlocksOf(d), {}};
    const auto fragmentSizes = fragments.CheckAll();
    if (!fragments.Fault.empty()) return "fragments: " + fragments.Fault;
    const auto blockSizes = blocks.CheckAll();
    if (!blocks.Fault.empty()) return "blocks: " + blocks.Fault;
    if (fragmentSizes.Size[0] != blockSizes.Size[0]) return "the fragments and the blocks differ in length";
    if (blockSizes.Size[1] != blocks.Seen) return "a block does not count one";

    // In document order: every block ends with a line-break fragment, no text holds a break.
    const QString buffer = d.buffer();
    auto block = d.blockMap().begin();
    quint64 position = 0, blockEnd = block.atEnd() ? 0 : block.size();
    for (auto it = d.begin(); it != d.end(); ++it) {
        const FragmentNode& f = **it;
        const quint32 size = f.size_array[0];
        if (f.stringPosition < 0 || quint64(f.stringPosition) + size > quint64(buffer.size()))
            return "a fragment points outside the buffer";
        if (size == 0) return "an empty fragment";
        const bool isBreak = size == 1 && buffer.at(f.stringPosition) == QChar::ParagraphSeparator;
        for (quint32 k = 0; k < size && !isBreak; ++k)
            if (buffer.at(f.stringPosition + qsizetype(k)) == QChar::ParagraphSeparator) return "a line break inside text";
        position += size;
        if (position > blockEnd) return "a fragment crosses the end of a block";
        if (position == blockEnd) {
            if (!isBreak) return "a block that does not end with a line break";
            ++block;
            blockEnd += block.atEnd() ? 0 : block.size();
        }
    }
    if (!block.atEnd()) return "blocks beyond the last fragment";
    return {};
}
