// The header's update offer: shown when the maker's service reports a newer release.

import Chip from '@mui/material/Chip';
import { HostBridge } from '../bridge/HostBridge';
import { useT } from '../i18n/translate';
import { kAccountPageUrl } from '../site';
import { useUpdateCheck, useUpdateStore } from './updateCheck';

export function UpdateChip() {
  const t = useT();
  useUpdateCheck();
  const { latest, hasUpdate, dismissed } = useUpdateStore();
  if (!hasUpdate || dismissed || latest === null) return null;
  return (
    <Chip
      data-testid="update-chip"
      className="update-chip"
      size="small"
      variant="outlined"
      color="primary"
      tabIndex={-1}
      title={t('updateChipTitle')}
      label={`v${latest} ${t('updateChip')}`}
      onClick={() => HostBridge.openUrl(kAccountPageUrl)}
      onDelete={() => useUpdateStore.setState({ dismissed: true })}
    />
  );
}
