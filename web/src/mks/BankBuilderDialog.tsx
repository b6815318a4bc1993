// The Bank Builder: 32 rows "11" to "48", each a patch of the library (or Init) with its two tone
// numbers; "51" to "88" are placeholders. A row opens the patch picker; "Create" builds the bank file.

import Button from '@mui/material/Button';
import Dialog from '@mui/material/Dialog';
import DialogActions from '@mui/material/DialogActions';
import DialogContent from '@mui/material/DialogContent';
import DialogTitle from '@mui/material/DialogTitle';
import { PageButton } from '../components/PageButton';
import { useT } from '../i18n/translate';
import { openPresetMenu } from '../presets/presetActions';
import { chooseRow, closeBankBuilder, kBankRows, startBankBuild, useBankBuilderStore } from './bankBuild';
import { mksNumber } from './dumpDecoder';

export function BankBuilderDialog() {
  const t = useT();
  const open = useBankBuilderStore((s) => s.open);
  const names = useBankBuilderStore((s) => s.names);
  if (!open) return null;
  return (
    <Dialog open onClose={closeBankBuilder} maxWidth="md" data-testid="bank-builder">
      <DialogTitle sx={{ py: 1 }}>{t('bankBuilderTitle')}</DialogTitle>
      <DialogContent sx={{ minHeight: 60 }}>
        <p className="bank-desc">{t('bankBuilderDesc')}</p>
        <div className="bank-grid">
          <span className="bank-head" />
          <span className="bank-head">{t('bankBuilderColPatch')}</span>
          <span className="bank-head">{t('bankBuilderColTone')}</span>
          <span className="bank-head" />
          {Array.from({ length: kBankRows }, (_, n) => (
            <div key={n} className="bank-row" data-testid="bank-row">
              <span className="bank-number">{mksNumber(n)}</span>
              <PageButton
                tabIndex={0}
                className="bank-patch"
                onClick={(e) => openPresetMenu(e.currentTarget, { kind: 'pick', row: n })}
              >
                {names[n] ?? t('bankBuilderInit')}
              </PageButton>
              <span className="bank-tones">{`${mksNumber(2 * n)} / ${mksNumber(2 * n + 1)}`}</span>
              <PageButton className="chip-button" disabled={names[n] === null} onClick={() => chooseRow(n, null, null)}>
                {t('bankBuilderResetToInit')}
              </PageButton>
            </div>
          ))}
          {Array.from({ length: kBankRows }, (_, n) => (
            <div key={`dummy-${n}`} className="bank-row dummy">
              <span className="bank-number">{mksNumber(kBankRows + n)}</span>
              <span className="bank-patch">{t('bankBuilderDummy')}</span>
              <span className="bank-tones">—</span>
              <span />
            </div>
          ))}
        </div>
      </DialogContent>
      <DialogActions>
        <Button onClick={closeBankBuilder}>{t('dialogCancel')}</Button>
        <Button variant="contained" onClick={startBankBuild} data-testid="bank-create">
          {t('bankBuilderCreate')}
        </Button>
      </DialogActions>
    </Dialog>
  );
}
