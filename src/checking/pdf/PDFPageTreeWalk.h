#pragma once

#include "checking/pdf/StopCheck.h"

#include <qpdf/QPDF.hh>

#include <set>
#include <vector>

namespace pallowmere {

/// Walks a page tree depth first, one leaf at a time, as poppler numbers its pages: every dictionary
/// that is not a node with kids is a page. A node reached again (its own ancestor, or shared) and a
/// /Kids array shared by several nodes are walked once, so that a loop ends and shared nodes cannot
/// multiply the pages; the walk is then no longer trusted, nor after a kid that is not a dictionary
/// or a node without kids. Without recursion, so that a deep tree cannot exhaust the stack.
class PDFPageTreeWalk
{
public:
    enum class Step
    {
        page,
        end,
        stopped
    };

    /// A walk of the tree under root; a null handle or a root that is not a node walks nothing.
    explicit PDFPageTreeWalk(QPDFObjectHandle root);

    /// On to the next leaf: page is its dictionary, or a null handle for a kid that is not a dictionary.
    /// Polls the stop check every few hundred kids. Throws what qpdf throws on a damaged object.
    Step next(QPDFObjectHandle& page, const StopCheck& stop);
    /// Whether the walk's numbering can be matched with poppler's.
    bool trusted() const { return trusted_; }
    /// Finds the walk's place again in another QPDF object on the same bytes; false when a node still
    /// to be walked cannot be found again by its id (a direct node with direct kids) or reads otherwise.
    bool resume(QPDF& qpdf);

private:
    struct Frame
    {
        // The /Kids array's id, or the id of the node holding it when the array is direct.
        QPDFObjGen id;
        bool heldByNode;
        bool findable;
        QPDFObjectHandle kids;
        int next;
        int count;
    };

    void enter(QPDFObjectHandle node);

    std::vector<Frame> stack_;
    std::set<QPDFObjGen> entered_;
    bool trusted_ = true;
    int steps_ = 0;
};

/// A page-tree node with kids; poppler treats every other dictionary as a page, and so do we, so that
/// the two libraries number pages alike.
bool isPageTreeNode(QPDFObjectHandle node);

} // namespace pallowmere
