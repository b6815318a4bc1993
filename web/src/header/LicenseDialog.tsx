// The notices dialog behind the header's credit link: the native libraries and the page's packages,
// each licence text shown on demand.

import { useMemo, useState } from 'react';
import Button from '@mui/material/Button';
import Dialog from '@mui/material/Dialog';
import DialogActions from '@mui/material/DialogActions';
import DialogContent from '@mui/material/DialogContent';
import DialogTitle from '@mui/material/DialogTitle';
import { create } from 'zustand';
import noticeText from 'virtual:notices';
import type { NativeNotice, NoticeData, PackageNotice } from '../../scripts/licenses.mjs';
import { PageButton } from '../components/PageButton';
import { useT } from '../i18n/translate';
import { useViewportStore } from '../stores/viewportStore';

export const useLicenseDialogStore = create<{ open: boolean }>()(() => ({ open: false }));

export function openLicenseDialog(): void {
  useLicenseDialogStore.setState({ open: true });
}

function closeLicenseDialog(): void {
  useLicenseDialogStore.setState({ open: false });
}

function parseNotices(): NoticeData | null {
  try {
    const data = JSON.parse(noticeText) as NoticeData;
    const empty = !data.sdks?.length && !data.backend?.length && !data.frontend?.length && !data.core?.length;
    return empty ? null : data;
  } catch {
    return null;
  }
}

function LicenseText({ index, texts }: { index: number; texts: string[] }) {
  const t = useT();
  const [shown, setShown] = useState(false);
  if (index < 0 || index >= texts.length) return null;
  if (!shown)
    return (
      <PageButton className="license-show" onClick={() => setShown(true)}>
        {t('licensesShowText')}
      </PageButton>
    );
  return <pre className="license-text">{texts[index]}</pre>;
}

function SdkList({ items, texts }: { items: NativeNotice[]; texts: string[] }) {
  return (
    <ul className="license-sdks">
      {items.map((l) => (
        <li key={l.name}>
          <strong>{l.name}</strong> <span className="license-id">{l.license}</span>
          {l.description && <div className="license-desc">{l.description}</div>}
          <LicenseText index={l.text} texts={texts} />
        </li>
      ))}
    </ul>
  );
}

function BackendTable({ items, texts }: { items: NativeNotice[]; texts: string[] }) {
  const t = useT();
  return (
    <table className="license-table">
      <thead>
        <tr>
          <th>{t('licensesColLibrary')}</th>
          <th>{t('licensesColLicense')}</th>
          <th>{t('licensesColUsedIn')}</th>
        </tr>
      </thead>
      <tbody>
        {items.map((l) => (
          <tr key={l.name}>
            <td>
              {l.name}
              <LicenseText index={l.text} texts={texts} />
            </td>
            <td>{l.license}</td>
            <td>{l.usedIn}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function FrontendTable({ items, texts }: { items: PackageNotice[]; texts: string[] }) {
  const t = useT();
  return (
    <table className="license-table" data-testid="license-frontend">
      <thead>
        <tr>
          <th>{t('licensesColPackage')}</th>
          <th>{t('licensesColLicense')}</th>
          <th>{t('licensesColPublisher')}</th>
          <th>{t('licensesColRepository')}</th>
        </tr>
      </thead>
      <tbody>
        {items.map((p) => (
          <tr key={`${p.name}@${p.version}`} data-package={p.name}>
            <td>
              {p.name} <span className="license-version">{p.version}</span>
              <LicenseText index={p.text} texts={texts} />
            </td>
            <td>{p.license}</td>
            <td>{p.publisher}</td>
            <td className="license-repo">{p.repository}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function LicenseDialogBody() {
  const t = useT();
  const compact = useViewportStore((s) => s.viewportHeight < 300);
  const data = useMemo(parseNotices, []);
  return (
    <Dialog
      open
      onClose={closeLicenseDialog}
      maxWidth="md"
      fullWidth
      data-testid="license-dialog"
      slotProps={{
        paper: { sx: compact ? { m: 1, maxHeight: 'calc(100% - 16px)', maxWidth: 'calc(100% - 16px)' } : undefined },
      }}
    >
      <DialogTitle sx={compact ? { py: 0.75, px: 1.5, fontSize: 15 } : { py: 1.5 }}>{t('licensesTitle')}</DialogTitle>
      <DialogContent className="license-dialog" sx={{ minHeight: 60, ...(compact ? { py: 0.5, px: 1.5 } : {}) }}>
        {!data && <p>{t('licensesNotGenerated')}</p>}
        {data && (data.core.length > 0 || data.sdks.length > 0) && (
          <>
            <h3>{data.core.length > 0 ? t('licensesCore') : t('licensesPluginSdks')}</h3>
            <SdkList items={[...data.core, ...data.sdks]} texts={data.texts} />
          </>
        )}
        {data && data.backend.length > 0 && (
          <>
            <h3>{t('licensesBackend')}</h3>
            <BackendTable items={data.backend} texts={data.texts} />
          </>
        )}
        {data && data.frontend.length > 0 && (
          <>
            <h3>{t('licensesFrontend')}</h3>
            <FrontendTable items={data.frontend} texts={data.texts} />
          </>
        )}
      </DialogContent>
      <DialogActions sx={compact ? { py: 0.5, px: 1 } : undefined}>
        <Button size={compact ? 'small' : 'medium'} onClick={closeLicenseDialog}>
          {t('dialogClose')}
        </Button>
      </DialogActions>
    </Dialog>
  );
}

export function LicenseDialog() {
  const open = useLicenseDialogStore((s) => s.open);
  return open ? <LicenseDialogBody /> : null;
}

export function CreditLink() {
  const t = useT();
  return (
    <PageButton className="credit-link" data-testid="credit-link" onClick={openLicenseDialog}>
      {t('licensesCreditLink')}
    </PageButton>
  );
}
