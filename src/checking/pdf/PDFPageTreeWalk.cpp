/*
 * Steps through a page tree without recursion, keeping a stack of frames that each hold a /Kids
 * array and the index of its next kid. enter pushes a frame and records ids in entered_, so a node
 * or /Kids array met again is skipped. next pops exhausted frames, hands out leaves as pages and
 * enters nested nodes. resume rebinds each frame's array in a new QPDF object by stored id.
 */
#include "checking/pdf/PDFPageTreeWalk.h"

namespace pallowmere {

namespace {

// How many page-tree kids are walked between two polls of the stop check.
constexpr int kidsPerStopPoll = 256;

} // namespace

// A dictionary typed /Page is a leaf even when it has /Kids; any other object with a /Kids key
// counts as a node.
bool isPageTreeNode(QPDFObjectHandle node)
{
    auto type = node.getKey("/Type");
    if (type.isName() && type.getName() == "/Page") {
        return false;
    }
    return node.hasKey("/Kids");
}

PDFPageTreeWalk::PDFPageTreeWalk(QPDFObjectHandle root)
{
    // A root that is a page or lacks /Kids leaves the stack empty, so the first next returns end.
    if (!root.isNull() && isPageTreeNode(root)) {
        enter(root);
    }
}

void PDFPageTreeWalk::enter(QPDFObjectHandle node)
{
    // Only indirect nodes have an id; a direct node cannot be recognised when met again.
    if (node.isIndirect()) {
        entered_.insert(node.getObjGen());
    }
    auto kids = node.getKey("/Kids");
    if (!kids.isArray()) {
        trusted_ = false;
        return;
    }
    // insert both records the id and tests it, so a /Kids array shared by two nodes yields its
    // pages once.
    if (kids.isIndirect() && !entered_.insert(kids.getObjGen()).second) {
        trusted_ = false;
        return;
    }
    // A direct array has no id of its own, so the frame keeps the node's id and resume refetches
    // /Kids through it; with node and array both direct nothing can be fetched again.
    const bool heldByNode = !kids.isIndirect();
    stack_.push_back({heldByNode ? node.getObjGen() : kids.getObjGen(), heldByNode,
                      kids.isIndirect() || node.isIndirect(), kids, 0, kids.getArrayNItems()});
}

PDFPageTreeWalk::Step PDFPageTreeWalk::next(QPDFObjectHandle& page, const StopCheck& stop)
{
    while (!stack_.empty()) {
        auto& frame = stack_.back();
        if (frame.next >= frame.count) {
            stack_.pop_back();
            continue;
        }
        // With 256, the stop check is asked at the 256th, 512th and later kids, so a stop is seen
        // at most 255 kids late.
        if (++steps_ % kidsPerStopPoll == 0 && stop.stopRequested()) {
            return Step::stopped;
        }
        auto kid = frame.kids.getArrayItem(frame.next++);
        // A non-dictionary kid still takes a page slot, as a null handle, rather than being
        // dropped.
        if (!kid.isDictionary()) {
            page = QPDFObjectHandle::newNull();
            trusted_ = false;
            return Step::page;
        }
        if (!isPageTreeNode(kid)) {
            page = kid;
            return Step::page;
        }
        if (kid.isIndirect() && entered_.count(kid.getObjGen()) > 0) {
            trusted_ = false;
        } else {
            enter(kid);
        }
    }
    return Step::end;
}

bool PDFPageTreeWalk::resume(QPDF& qpdf)
{
    for (Frame& frame : stack_) {
        if (!frame.findable) {
            return false;
        }
        auto holder = qpdf.getObject(frame.id);
        frame.kids = frame.heldByNode ? holder.getKey("/Kids") : holder;
        // next and count carry over, so the new array must have the same length for the saved
        // index to point at the same kid.
        if (!frame.kids.isArray() || frame.kids.getArrayNItems() != frame.count) {
            return false;
        }
    }
    return true;
}

} // namespace pallowmere
