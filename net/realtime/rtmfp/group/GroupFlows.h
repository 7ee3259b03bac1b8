#pragma once
// Letting go of a flow a group object holds: the flow no longer names its
// owner, closes, and the holder's pointer becomes null.

template <typename Flow>
void groupCloseFlow(Flow*& flow)
{
    if (!flow)
        return;
    Flow* f = flow;
    flow = nullptr;
    f->setOwner(nullptr);
    f->close();
    f->release();
}
