void More()
{
    Print(GStringPool::GetString(MyStrings::kMissing));
    Print(GStringPool::GetString(kB, 2));
}
