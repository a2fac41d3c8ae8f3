! Reference reader for the record-reader differential test: runs the read
! statements listed in a control file over a data file with the gfortran
! runtime (list-directed and formatted READ) and prints every item taken.
!
! Usage: reader_reference CONTROL DATA
! Control lines, one statement each (groups in the order I C R I C R, any of
! them empty; LEN is the length of the text items):
!   free  N1 N2 N3 N4 N5 N6 LEN           list-directed READ
!   fixed N1 N2 N3 N4 N5 N6 LEN 'FORMAT'  formatted READ
!   ffloat N 'FORMAT'                     formatted READ of N default reals
!   skip                                  list-directed READ with no items
!   fskip 'FORMAT'                        formatted READ with no items
! Output: "S k" per statement, then one line per item in statement order:
! "I value", "R 16 hex digits", "F 8 hex digits", "C [text]"; at the end
! "NEXT [line]" (the line after the last statement) or "NEXT EOF". A statement
! that fails prints "ERR k message" and ends the program with status 2.
! Items start as -777 (numbers) or all 'z' (texts) before each statement.
program reader_reference
  use, intrinsic :: iso_fortran_env, only: int32, int64, real32, real64
  implicit none
  integer, parameter :: cap = 1000
  character(len=4096) :: ctl_path, data_path, ctl, fmt, rest
  character(len=16) :: kind
  character(len=512) :: msg
  integer :: n(6), clen, ios, k, stmt, nf
  integer(int32) :: iv(cap)
  real(real64) :: dv(cap)
  real(real32) :: fv(cap)
  character(len=:), allocatable :: cv(:)

  call get_command_argument(1, ctl_path)
  call get_command_argument(2, data_path)
  open(11, file=trim(ctl_path), status='old', action='read')
  open(10, file=trim(data_path), status='old', action='read')
  stmt = 0
  do
    read(11, '(A)', iostat=ios) ctl
    if (ios /= 0) exit
    stmt = stmt + 1
    read(ctl, *) kind
    iv = -777
    dv = -777.0_real64
    fv = -777.0_real32
    n = 0
    nf = 0
    clen = 1
    msg = ''
    select case (trim(kind))
    case ('skip')
      read(10, *, iostat=ios, iomsg=msg)
    case ('fskip')
      read(ctl, *) kind, fmt
      read(10, fmt, iostat=ios, iomsg=msg)
    case ('ffloat')
      read(ctl, *) kind, nf, fmt
      read(10, fmt, iostat=ios, iomsg=msg) (fv(k), k = 1, nf)
    case ('free', 'fixed')
      if (trim(kind) == 'free') then
        read(ctl, *) kind, n, clen
      else
        read(ctl, *) kind, n, clen, fmt
      end if
      if (allocated(cv)) deallocate(cv)
      allocate(character(len=clen) :: cv(cap))
      cv = repeat('z', clen)
      if (trim(kind) == 'free') then
        read(10, *, iostat=ios, iomsg=msg) (iv(k), k = 1, n(1)), (cv(k), k = 1, n(2)), &
          (dv(k), k = 1, n(3)), (iv(n(1) + k), k = 1, n(4)), (cv(n(2) + k), k = 1, n(5)), &
          (dv(n(3) + k), k = 1, n(6))
      else
        read(10, fmt, iostat=ios, iomsg=msg) (iv(k), k = 1, n(1)), (cv(k), k = 1, n(2)), &
          (dv(k), k = 1, n(3)), (iv(n(1) + k), k = 1, n(4)), (cv(n(2) + k), k = 1, n(5)), &
          (dv(n(3) + k), k = 1, n(6))
      end if
    case default
      write(*, '(A,I0,A,A)') 'ERR ', stmt, ' unknown statement kind ', trim(kind)
      stop 2
    end select
    if (ios /= 0) then
      write(*, '(A,I0,A,A)') 'ERR ', stmt, ' ', trim(msg)
      stop 2
    end if
    write(*, '(A,I0)') 'S ', stmt
    do k = 1, nf
      write(*, '(A,Z8.8)') 'F ', transfer(fv(k), 0_int32)
    end do
    do k = 1, n(1)
      write(*, '(A,I0)') 'I ', iv(k)
    end do
    do k = 1, n(2)
      write(*, '(A)') 'C [' // cv(k) // ']'
    end do
    do k = 1, n(3)
      write(*, '(A,Z16.16)') 'R ', transfer(dv(k), 0_int64)
    end do
    do k = 1, n(4)
      write(*, '(A,I0)') 'I ', iv(n(1) + k)
    end do
    do k = 1, n(5)
      write(*, '(A)') 'C [' // cv(n(2) + k) // ']'
    end do
    do k = 1, n(6)
      write(*, '(A,Z16.16)') 'R ', transfer(dv(n(3) + k), 0_int64)
    end do
  end do
  read(10, '(A)', iostat=ios) rest
  if (ios == 0) then
    write(*, '(A)') 'NEXT [' // trim(rest) // ']'
  else
    write(*, '(A)') 'NEXT EOF'
  end if
end program reader_reference
