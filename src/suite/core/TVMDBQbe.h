// The query-by-example button's headless core: the dataset it works on, its options and
// texts, the empty open (Kquery) that yields a result's columns, and the reopening of the
// dataset with criteria rows. Criteria values always travel as bound parameters.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace vgn::data {
class SClientDataSet;
}

namespace vgn::suite {

class QbeStatement;

// The comparison a criteria row makes between a result column and its value.
enum class QbeOperator {
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    StartsWith, // text: the column begins with the value
    Contains,   // text: the value stands anywhere in the column
    IsNull,     // no value
    IsNotNull,  // no value
};

// One row of the criteria dialog: a result column (by its field name), an operator and a
// value. Text values of date columns are read with the button's date-format text.
struct QbeCriterion
{
    QString field;
    QbeOperator op = QbeOperator::Equal;
    QVariant value;
};

class TVMDBQbe : public QObject
{
    Q_OBJECT
public:
    explicit TVMDBQbe(QObject* parent = nullptr, const QString& name = QString());
    ~TVMDBQbe() override;

    // --- Configuration -------------------------------------------------------------
    // The dataset worked on from now on. Its statement at the time of each Kquery is the
    // base that criteria are combined with.
    void SetDataset(data::SClientDataSet* dataset);
    data::SClientDataSet* dataset() const { return dataset_; }

    // Field names not offered as criteria (compared trimmed and upper case).
    QStringList excludedFields() const { return excludedFields_; }
    void setExcludedFields(const QStringList& names) { excludedFields_ = names; }
    bool isExcluded(const QString& fieldName) const;

    // Options: PermiteFiltro lets the dialog offer a client-side filter; Refrescar reopens
    // the dataset when the dialog is accepted without criteria; SQLUpperCase upper-cases
    // text criteria values before they are bound.
    bool PermiteFiltro() const { return permiteFiltro_; }
    void setPermiteFiltro(bool on) { permiteFiltro_ = on; }
    bool Refrescar() const { return refrescar_; }
    void setRefrescar(bool on) { refrescar_ = on; }
    bool SQLUpperCase() const { return sqlUpperCase_; }
    void setSQLUpperCase(bool on) { sqlUpperCase_ = on; }

    // 1: the dataset's statement already has a WHERE part; 0: it has none.
    int Tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // The current company code in decimal (see empresa()).
    QString codigoEmpresa() const { return codigoEmpresa_; }
    void setCodigoEmpresa(const QString& text) { codigoEmpresa_ = text; }
    // Qt date format (e.g. "dd/MM/yyyy") for date values given as text.
    QString formatoFecha() const { return formatoFecha_; }
    void setFormatoFecha(const QString& format) { formatoFecha_ = format; }

    // Readies the button for Kquery and criteria; `auditUser` (the login's audit
    // flag) is kept for the criteria dialog.
    void Inicializar(bool auditUser);
    bool isInitialized() const { return initialized_; }
    bool auditUser() const { return usuarioAuditor_; }

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // --- Operations ----------------------------------------------------------------
    // Closes the dataset and opens it with `clause` added as one more statement line
    // (an empty or blank clause opens it with the statement unchanged); afterwards the
    // statement is back as it was. A clause that begins with AND on a statement whose Tag
    // is 0 (no WHERE part) is sent with WHERE in its place, so the open cannot fail on the
    // connective. With a company (empresa()) the statement with its clause is limited to
    // it as applyCriteria limits its own. onSetupParametros runs just before the open.
    // Throws DataError without a dataset or for a statement that cannot be limited to the
    // company; server errors propagate with the dataset closed.
    void Kquery(const QString& clause);

    // The names offered as criteria: the dataset's fields minus the excluded ones.
    QStringList criteriaFields() const;

    // Reopens the dataset with the statement of the last Kquery (or the current one when
    // Kquery has not run) restricted by `criteria`, all combined with AND, and by the
    // company: every table of the statement with a company column is limited to it. The
    // conditions go into the statement itself, on its own table names and aliases (into
    // HAVING for an aggregate column); every value is a bound parameter (QBE_1, QBE_2, ...,
    // QBE_EMPR). Throws DataError, naming the field by its caption, for a field that is not
    // offered, a missing value or a value the field cannot take, and for a statement that
    // cannot be limited to the company.
    void applyCriteria(const QList<QbeCriterion>& criteria);
    // The checks of applyCriteria, without opening anything (the criteria dialog asks
    // before it closes).
    void checkCriteria(const QList<QbeCriterion>& criteria) const;

    // The company the runs are limited to: the company-code text when it holds a number,
    // else the application's current company; 0 means no company.
    int empresa() const;

    // The button's own click: nothing while disabled; onClick may abort (silently); then
    // the criteria provider (the dialog) is asked for rows and applyCriteria runs with
    // them. Returns true when the dataset was reopened.
    bool click();

    // The statement last sent by Kquery or applyCriteria (for diagnostics and tests).
    QString lastStatement() const { return lastStatement_; }

    // --- Events --------------------------------------------------------------------
    // Click: set `abort` to stop the query by example without a message.
    std::function<void(TVMDBQbe& sender, bool& abort)> onClick;
    // Runs before the button opens its dataset; the handler sets the dataset's parameters.
    std::function<void(TVMDBQbe& sender)> onSetupParametros;
    // The criteria dialog: fills `criteria` and returns true when accepted. The widget
    // layer installs it; unset, the click reopens with no criteria.
    std::function<bool(TVMDBQbe& sender, QList<QbeCriterion>& criteria)> criteriaProvider;
    // Enabled state changed (for the widget).
    std::function<void(TVMDBQbe& sender, bool enabled)> onEnabledChanged;

private:
    struct Conditions
    {
        QStringList where;
        QStringList having;
        QVariantMap values;
    };
    // The criteria as conditions on `statement`'s columns.
    Conditions conditionsFor(const QList<QbeCriterion>& criteria, const QbeStatement& statement) const;
    QString baseStatement() const;
    void openWith(const QString& statement, const QVariantMap& extraParams);

    data::SClientDataSet* dataset_ = nullptr;
    QStringList excludedFields_;
    bool permiteFiltro_ = true;
    bool refrescar_ = false;
    bool sqlUpperCase_ = false;
    int tag_ = 0;
    QString codigoEmpresa_;
    QString formatoFecha_ = QStringLiteral("dd/MM/yyyy");
    bool initialized_ = false;
    bool usuarioAuditor_ = false;
    bool enabled_ = true;
    QString base_;         // statement captured by the last Kquery
    bool hasBase_ = false;
    bool structureOnly_ = false; // the rows shown are the empty open of Kquery
    QString lastStatement_;
};

} // namespace vgn::suite
