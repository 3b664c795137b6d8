-- Change events of the sync state (another device published) and of announcements.
alter publication supabase_realtime add table public.cloud_sync_state, public.app_announcements;
