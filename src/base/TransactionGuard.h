// Begins a transaction and rolls it back when the scope is left without commit(): the one
// way this code undoes an action that failed half way. Works over anything with begin(),
// commit() and rollback() (the server's Database, nested or not).
#pragma once

namespace vgn {

template<typename Transactional>
class TransactionGuard
{
public:
    explicit TransactionGuard(Transactional& target) : target_(&target) { target.begin(); }
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;
    ~TransactionGuard()
    {
        if (target_) {
            try {
                target_->rollback();
            } catch (...) {
                // A rollback that fails while an error unwinds must not end the process; the
                // first error is the one the user sees.
            }
        }
    }

    void commit()
    {
        Transactional* t = target_;
        target_ = nullptr;
        t->commit();
    }

private:
    Transactional* target_;
};

} // namespace vgn
